// The monitor under a flood of frames, as the transports report them: they
// reach the table in order, in batches no larger than one turn of the event
// loop may take, and the table keeps the newest TrafficRowsModel::kMaxFrames.
#include "comm/lib/modbus/traffictap.h"
#include "ui/trafficmonitordialog.h"
#include "ui/trafficrowsmodel.h"

#include <QtTest>

namespace {

// An upper limit for slow machines; the waits below end as soon as their condition holds.
const int kWaitMs = 30000;

// A search answer datagram as the UDP port reports it.
quint64 publishAnswer()
{
    TrafficFrame frame;
    frame.direction = TrafficFrame::Received;
    frame.transport = TrafficFrame::UdpDatagram;
    frame.localAddress = QHostAddress(QStringLiteral("10.0.0.1"));
    frame.localPort = 52445;
    frame.peerAddress = QHostAddress(QStringLiteral("10.0.0.9"));
    frame.peerPort = 52685;
    frame.bytes = QByteArray::fromHex("5956000123456789abcdef0123456706010300a000230301030000");
    TrafficExchange exchange;
    // The summary column is later checked against these values, so a change here must be repeated
    // in that expected text.
    exchange.uid = QStringLiteral("0123456789abcdef01234567");
    exchange.devId = 1;
    exchange.function = 0x03;
    exchange.start = 0xA000;
    exchange.count = 35;
    frame.exchanges.append(exchange);
    // The returned sequence number lets the tests tell otherwise identical frames apart.
    return TrafficTap::publish(frame);
}

} // namespace

class TestTrafficMonitorDialog : public QObject
{
    Q_OBJECT

private slots:
    void floodEntersInBoundedBatches();
    void keepsTheNewestFrames();
};

void TestTrafficMonitorDialog::floodEntersInBoundedBatches()
{
    TrafficMonitorDialog monitor(nullptr);
    monitor.show();
    TrafficRowsModel *rows = monitor.rowsModel();
    int largestInsertion = 0;
    // Both ends of the inserted range are inclusive, hence the + 1: rows 0 to 9 are 10 rows. The
    // connection is made before the first frame is published, so no batch is missed.
    connect(rows, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        largestInsertion = qMax(largestInsertion, last - first + 1);
    });

    // Five full batches and a remainder of 7, so the last, partly filled batch has to arrive too.
    const int total = 5 * TrafficMonitorDialog::kMostRowsPerBatch + 7;
    const quint64 first = publishAnswer();
    for (int k = 1; k < total; ++k) {
        publishAnswer();
    }

    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), total, kWaitMs);
    // Equality shows that no batch went over the limit and that at least one reached it.
    QCOMPARE(largestInsertion, TrafficMonitorDialog::kMostRowsPerBatch);
    for (int row = 0; row < total; ++row) {
        // Sequence numbers rise by one per frame, so a lost, doubled or swapped frame shows at its
        // row.
        QCOMPARE(rows->frameAt(row).sequence, first + static_cast<quint64>(row));
    }
    QVERIFY(
        rows->index(total - 1, TrafficRowsModel::SummaryColumn)
            .data()
            .toString()
            .contains(QStringLiteral("uid 0123456789abcdef01234567 dev 1 fc 0x03 start 0xA000 count 35")));
}

void TestTrafficMonitorDialog::keepsTheNewestFrames()
{
    TrafficMonitorDialog monitor(nullptr);
    monitor.show();
    TrafficRowsModel *rows = monitor.rowsModel();

    // Enough frames past the limit that the oldest must be dropped over more than one batch.
    const int beyond = 3 * TrafficMonitorDialog::kMostRowsPerBatch + 11;
    quint64 newest = 0;
    for (int k = 0; k < TrafficRowsModel::kMaxFrames + beyond; ++k) {
        newest = publishAnswer();
    }

    // The row count cannot tell when the flood is over, since it stays at the limit while later
    // frames still replace older ones. The check for rows comes first because an empty table has
    // no last row to ask.
    const auto newestShown = [&]() {
        return rows->rowCount() > 0 && rows->frameAt(rows->rowCount() - 1).sequence == newest;
    };
    QTRY_VERIFY_WITH_TIMEOUT(newestShown(), kWaitMs);
    QCOMPARE(rows->rowCount(), TrafficRowsModel::kMaxFrames);
    // With both ends counted, the oldest row kept is newest - limit + 1: a limit of 3 and a newest
    // of 10 would leave 8, 9 and 10.
    QCOMPARE(rows->frameAt(0).sequence, newest - TrafficRowsModel::kMaxFrames + 1);
}

// The dialog is a widget, so this test needs the full application object.
QTEST_MAIN(TestTrafficMonitorDialog)
#include "tst_trafficmonitordialog.moc"
