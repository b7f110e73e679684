#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The history rows as the dialog shows them: in place of the two sides of
// raw JSON, one cell that says what changed, a line a field
// ("baud: 9600 → 19200", a secret only as changed), with every field of
// both sides in its tooltip. The source holds the rows in the columns of
// SourceColumn.
class HistoryRowsModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum SourceColumn { Time, Program, User, Host, Block, Before, After, CommitResult, ReadBackResult };
    // The change cell stands where the before side was; the after side is
    // not shown, so the results move one column to the left.
    static constexpr int kChangeColumn = Before;
    static constexpr int kReadBackColumn = ReadBackResult - 1;

    explicit HistoryRowsModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "field: before → after" a line, for the fields that changed; "(无变化)"
    // for a block written with the values it held.
    static QString changeText(const QString &block, const QString &before, const QString &after);
    // Every field either side holds, changed ones with both values.
    static QString valuesText(const QString &block, const QString &before, const QString &after);

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    QString sourceText(int row, SourceColumn column) const;
};
