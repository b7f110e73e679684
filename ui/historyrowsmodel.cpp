/*
 * Presents history entries as a flat, read-only table for a view. setEntries() takes the whole
 * list at once and turns it round, so that row 0 is the newest entry; data() then builds the text
 * of a cell each time it is asked. The change column goes through HistoryChange, which splits the
 * stored values before and after into fields, and shows one line per field; its tooltip uses the
 * full field list instead.
 */
#include "historyrowsmodel.h"

#include "prj/history/historychange.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

// The file keeps UTC; people read the time in their own, to the second.
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// headerData() picks a title by column number, so the order here must be that of the column enum.
// The macro only marks the titles for translation; the lookup happens later under the same
// "HistoryDialog" context.
const char *const kHeaders[] = {
    QT_TRANSLATE_NOOP("HistoryDialog", "时间"),     QT_TRANSLATE_NOOP("HistoryDialog", "程序"),
    QT_TRANSLATE_NOOP("HistoryDialog", "用户"),     QT_TRANSLATE_NOOP("HistoryDialog", "主机"),
    QT_TRANSLATE_NOOP("HistoryDialog", "配置块"),   QT_TRANSLATE_NOOP("HistoryDialog", "修改内容"),
    QT_TRANSLATE_NOOP("HistoryDialog", "提交结果"), QT_TRANSLATE_NOOP("HistoryDialog", "回读结果")};

// Writes one field as a line. The test for a secret comes first, so neither of its values reaches
// a cell or a tooltip. A field that went from 1 to 2 reads "key: 1 → 2", an unchanged one "key:
// 1".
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

HistoryRowsModel::HistoryRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void HistoryRowsModel::setEntries(const QVector<HistoryEntry> &oldestFirst)
{
    // The entries may change only between the begin and end calls, which make attached views drop
    // the indexes they hold.
    beginResetModel();
    entries = oldestFirst;
    // Turns round the model's own copy; the caller's list keeps its order.
    std::reverse(entries.begin(), entries.end());
    endResetModel();
}

int HistoryRowsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : entries.size();
}

int HistoryRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries.size()) {
        return QVariant();
    }
    const HistoryEntry &entry = entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return text(entry, index.column());
    case Qt::ToolTipRole:
        return tooltip(entry, index.column());
    // Cells of several lines stand beside one-line cells: all read from the top.
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignLeft | Qt::AlignTop);
    default:
        return QVariant();
    }
}

QVariant HistoryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles go to the base class, which numbers the rows. The bounds test
    // also keeps kHeaders from being read past its end.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QCoreApplication::translate("HistoryDialog", kHeaders[section]);
}

QString HistoryRowsModel::text(const HistoryEntry &entry, int column) const
{
    switch (column) {
    case Time:
        return entry.time.toLocalTime().toString(QLatin1String(kTimeFormat));
    case Program:
        return entry.program;
    case User:
        return entry.user;
    case Host:
        return entry.host;
    case Block:
        return entry.block;
    case Change:
        return changeText(entry.block, entry.before, entry.after);
    case CommitResult:
        return entry.commitResult;
    case ReadBackResult:
        return entry.readBackResult;
    default:
        return QString();
    }
}

// A cell a small screen cuts short is read whole in its tooltip; the
// change cell's tooltip has every field of both sides.
QVariant HistoryRowsModel::tooltip(const HistoryEntry &entry, int column) const
{
    if (column != Change) {
        return text(entry, column);
    }
    // An empty text becomes an invalid QVariant below, so no tooltip appears for an entry without
    // fields, such as a restart.
    const QString values = valuesText(entry.block, entry.before, entry.after);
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
        // Tells a write that changed nothing from an entry with no values on either side, whose
        // cell stays empty.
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
    // The line breaks survive in the tooltip only because tooltip() wraps the text in a paragraph
    // with white-space:pre.
    return tr("全部字段 (修改前 → 修改后):") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}
