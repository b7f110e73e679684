/*
 * Answers a table view from a deque of packed frames. append() is how rows come in: it first drops
 * the oldest rows to make room, then inserts the batch at the end, while data() unpacks a frame
 * anew whenever the channel or summary text is asked for. Changes to the deque stand between the
 * model's begin and end calls, so that views and the filter proxy stay in step with it.
 */
#include "trafficrowsmodel.h"

#include "comm/lib/modbus/traffictext.h"

#include <QDateTime>

TrafficRowsModel::TrafficRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

int TrafficRowsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int TrafficRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) {
        return QVariant();
    }
    const PackedTrafficFrame &packed = rows.at(static_cast<size_t>(index.row()));
    switch (index.column()) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(packed.timeMs()).toString(QStringLiteral("HH:mm:ss.zzz"));
    case DirectionColumn:
        return packed.direction() == TrafficFrame::Sent ? tr("发送") : tr("接收");
    case ChannelColumn: {
        const TrafficFrame frame = packed.unpacked();
        return TrafficText::transport(frame) + QLatin1Char(' ') + TrafficText::endpoints(frame);
    }
    case SummaryColumn:
        return TrafficText::summary(packed.unpacked());
    case BytesColumn:
        return TrafficText::hexBytes(packed.bytes());
    default:
        return QVariant();
    }
}

QVariant TrafficRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case TimeColumn:
        return tr("时间");
    case DirectionColumn:
        return tr("方向");
    case ChannelColumn:
        return tr("通道");
    case SummaryColumn:
        return tr("内容");
    case BytesColumn:
        return tr("数据");
    default:
        return QVariant();
    }
}

void TrafficRowsModel::append(const QVector<PackedTrafficFrame> &batch)
{
    if (batch.isEmpty()) {
        return;
    }
    // A batch larger than the table gives up its oldest frames, as the insertion below takes the
    // last keep of them.
    const int keep = qMin(batch.size(), kMaxFrames);
    // With 99000 rows and a batch of 2000 the overflow is 1000: rows 0 to 999 leave, then the
    // batch becomes rows 98000 to 99999.
    const int overflow = rowCount() + keep - kMaxFrames;
    if (overflow > 0) {
        beginRemoveRows(QModelIndex(), 0, overflow - 1);
        rows.erase(rows.begin(), rows.begin() + overflow);
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), rowCount(), rowCount() + keep - 1);
    rows.insert(rows.end(), batch.end() - keep, batch.end());
    endInsertRows();
}

void TrafficRowsModel::clear()
{
    beginResetModel();
    rows.clear();
    endResetModel();
}
