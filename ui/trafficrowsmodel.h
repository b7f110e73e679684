#pragma once

#include "comm/lib/modbus/trafficframe.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVector>

// The frames the monitor shows, oldest first, at most kMaxFrames: older
// frames leave as new ones come. Frames arrive in batches, each added with
// one insertion, so a flood of answers costs the view one update per batch.
class TrafficRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kMaxFrames = 100000;
    enum Column { TimeColumn, DirectionColumn, ChannelColumn, SummaryColumn, BytesColumn, ColumnCount };

    explicit TrafficRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void append(const QVector<TrafficFrame> &batch);
    void clear();
    const QList<TrafficFrame> &frames() const { return rows; }

private:
    QList<TrafficFrame> rows;
};
