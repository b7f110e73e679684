#include "historyrowsmodel.h"

#include "prj/history/historychange.h"

#include <QStringList>

namespace {

QString fieldLine(const HistoryChange::Field &field, const QString &secretChanged)
{
    if (field.secret) {
        return field.key + QStringLiteral(": ") + secretChanged;
    }
    if (!field.changed) {
        return field.key + QStringLiteral(": ") + field.before;
    }
    return QStringLiteral("%1: %2 → %3").arg(field.key, field.before, field.after);
}

} // namespace

HistoryRowsModel::HistoryRowsModel(QObject *parent) : QSortFilterProxyModel(parent) {}

bool HistoryRowsModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return sourceColumn != After;
}

QVariant HistoryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    // Cells of several lines stand beside one-line cells: all read from the top.
    if (role == Qt::TextAlignmentRole) {
        return QVariant(Qt::AlignLeft | Qt::AlignTop);
    }
    if (index.column() != kChangeColumn) {
        // A cell a small screen cuts short is read whole in its tooltip.
        return QSortFilterProxyModel::data(index, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return QSortFilterProxyModel::data(index, role);
    }
    const int row = mapToSource(index).row();
    const QString block = sourceText(row, Block);
    const QString before = sourceText(row, Before);
    const QString after = sourceText(row, After);
    if (role == Qt::DisplayRole) {
        return changeText(block, before, after);
    }
    const QString values = valuesText(block, before, after);
    // A value may hold anything, "<b>" included: the tooltip shows it as it is.
    return values.isEmpty() ? QVariant()
                            : QVariant(QStringLiteral("<p style=\"white-space:pre\">") +
                                       values.toHtmlEscaped() + QStringLiteral("</p>"));
}

QString HistoryRowsModel::changeText(const QString &block, const QString &before, const QString &after)
{
    QStringList lines;
    for (const HistoryChange::Field &field : HistoryChange::changes(block, before, after)) {
        lines << fieldLine(field, tr("已更改"));
    }
    // A block written as the module held it; a restart has no values at all.
    if (lines.isEmpty() && !(before.isEmpty() && after.isEmpty())) {
        return tr("(无变化)");
    }
    return lines.join(QLatin1Char('\n'));
}

QString HistoryRowsModel::valuesText(const QString &block, const QString &before, const QString &after)
{
    QStringList lines;
    for (const HistoryChange::Field &field : HistoryChange::fields(block, before, after)) {
        lines << fieldLine(field, tr("已更改"));
    }
    if (lines.isEmpty()) {
        return QString();
    }
    return tr("全部字段 (修改前 → 修改后):") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

QString HistoryRowsModel::sourceText(int row, SourceColumn column) const
{
    return sourceModel()->index(row, column).data().toString();
}
