#pragma once

#include "prj/history/historyentry.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

// The history rows as the dialog shows them, newest first, times in local
// time: in place of the two sides of raw JSON, one cell that says what
// changed, a line a field ("baud: 9600 → 19200", a secret only as changed),
// with every field of both sides in its tooltip.
class HistoryRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Time, Program, User, Host, Block, Change, CommitResult, ReadBackResult, ColumnCount };
    static constexpr int kChangeColumn = Change;
    static constexpr int kReadBackColumn = ReadBackResult;

    explicit HistoryRowsModel(QObject *parent = nullptr);

    // The entries as the store reads them, oldest first.
    void setEntries(const QVector<HistoryEntry> &oldestFirst);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "field: before → after" a line, for the fields that changed; "(无变化)"
    // for a block written with the values it held.
    static QString changeText(const QString &block, const QString &before, const QString &after);
    // Every field either side holds, changed ones with both values.
    static QString valuesText(const QString &block, const QString &before, const QString &after);

private:
    QString text(const HistoryEntry &entry, int column) const;
    QVariant tooltip(const HistoryEntry &entry, int column) const;

    QVector<HistoryEntry> entries; // newest first
};
