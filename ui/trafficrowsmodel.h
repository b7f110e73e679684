#pragma once

#include "comm/lib/modbus/packedtrafficframe.h"

#include <QAbstractTableModel>
#include <QVector>

#include <deque>

// The frames the monitor shows, oldest first, at most kMaxFrames: older
// frames leave as new ones come. Frames arrive in batches, each added with
// one insertion, so a flood of answers costs the view one update per batch.
// They are kept packed; a row's texts are made only when it is shown.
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

    void append(const QVector<PackedTrafficFrame> &batch);
    void clear();
    TrafficFrame frameAt(int row) const { return rows.at(static_cast<size_t>(row)).unpacked(); }

private:
    std::deque<PackedTrafficFrame> rows;
};
