#pragma once

#include "devconfdata.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

// The device list: one row a cached module, in the cache's own order, with
// the columns uid, row number, model, serial address, MAC and current IP,
// every cell centred. A search can list thousands of modules, so the rows
// arrive in one reset (the view lays itself out once, not once a row), and a
// cell's text is made only when the view shows or measures it.
class DeviceListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { UidColumn, NumberColumn, ModelColumn, SerialAddressColumn, MacColumn, CurrentIpColumn };

    explicit DeviceListModel(QObject *parent = nullptr);

    // Replaces the headers and every row in one reset. The headers give the
    // columns: before the first list there are none.
    void replaceRows(const QStringList &headers, const QHash<QString, DEV_CONF_DATA> &modules);
    // Marks the current-IP cell of these modules (by uid) with a background
    // and the tooltip given, from the next replaceRows on.
    void markCurrentIps(const QHash<QString, QString> &toolTipByUid);
    // The text of a cell, empty outside the rows and columns.
    QString text(int row, int column) const;
    // Shows another text in one cell until the next replaceRows; a cell
    // outside the rows and columns is left alone.
    void setText(int row, int column, const QString &text);
    // The row of the module, or -1.
    int rowOf(const QString &mcuUid) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // What a row shows of its module, kept as values.
    struct Row
    {
        QString mcuUid;
        char model[sizeof DEV_COMM_DATA_A000::model];
        quint32 serialAddress = 0;
        quint64 mac = 0;
        quint32 ip = 0;
        QHash<int, QString> changedTexts;
    };

    bool holdsCell(int row, int column) const;
    QString madeText(int row, int column) const;

    QVariant currentIpMark(int row, int role) const;

    QStringList headers;
    QVector<Row> rows;
    QHash<QString, QString> markedIps; // uid to tooltip
};
