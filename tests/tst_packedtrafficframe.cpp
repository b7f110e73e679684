// The monitor keeps its frames packed: each one must come back exactly as the
// transport reported it, whatever its transport, addresses and exchanges.
#include "comm/lib/modbus/packedtrafficframe.h"
#include "comm/lib/modbus/traffictext.h"

#include <QtTest>

// Needed for TrafficFrame to be a test data column. It must stand outside any namespace and before
// the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(TrafficFrame)

namespace {

// Leaves exception, answers and drop at the type's defaults; a caller that needs them sets them
// afterwards.
TrafficExchange exchange(const QString &uid, int devId, int function, int start, int count)
{
    TrafficExchange made;
    made.uid = uid;
    made.devId = devId;
    made.function = function;
    made.start = start;
    made.count = count;
    return made;
}

// The base of the UDP rows, with values picked out by their size: the sequence and the time need
// more than 32 bits, and both ports are above 32767, so a field packed too narrow or as signed
// comes back different.
TrafficFrame udpFrame(const QHostAddress &local, const QHostAddress &peer)
{
    TrafficFrame frame;
    frame.sequence = 0x1234567890ULL;
    frame.timeMs = 1766053200123;
    frame.direction = TrafficFrame::Received;
    frame.transport = TrafficFrame::UdpDatagram;
    frame.localAddress = local;
    frame.localPort = 52445;
    frame.peerAddress = peer;
    frame.peerPort = 52685;
    frame.bytes = QByteArray::fromHex("59560000112233445566778899aabb0603a000002301");
    // The two exchanges share a uid but differ in all else. One has a count of answers, the other
    // an exception and a drop reason, so a value swapped between fields or exchanges shows.
    TrafficExchange answered = exchange(QStringLiteral("00112233445566778899aabb"), 1, 0x03, 0xA000, 35);
    answered.answers = 7;
    // 0x90 is function 0x10 with the Modbus exception bit set. It doesn't fit a signed byte, just
    // as 0xA400 doesn't fit a signed 16-bit number.
    TrafficExchange refused = exchange(QStringLiteral("00112233445566778899aabb"), 2, 0x90, 0xA400, 120);
    refused.exception = 2;
    refused.drop = TrafficExchange::Unsolicited;
    frame.exchanges << answered << refused;
    return frame;
}

} // namespace

class TestPackedTrafficFrame : public QObject
{
    Q_OBJECT

private slots:
    void comesBackWhole_data();
    void comesBackWhole();
};

void TestPackedTrafficFrame::comesBackWhole_data()
{
    QTest::addColumn<TrafficFrame>("frame");

    QTest::newRow("answer datagram, two pairs")
        << udpFrame(QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress(QStringLiteral("10.0.0.9")));
    QTest::newRow("search broadcast")
        << udpFrame(QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress(QHostAddress::Broadcast));
    // Neither fits in 32 bits: one carries a scope, and the other is an IPv4 address in its IPv6
    // form, which must not come back as plain 10.0.0.9.
    QTest::newRow("addresses that are not IPv4") << udpFrame(QHostAddress(QStringLiteral("fe80::1%lo")),
                                                             QHostAddress(QStringLiteral("::ffff:10.0.0.9")));
    QTest::newRow("any address") << udpFrame(QHostAddress(QHostAddress::AnyIPv4), QHostAddress());

    TrafficFrame mixedUids =
        udpFrame(QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress(QHostAddress::Broadcast));
    // Makes four exchanges with three different uids. A uid of all ones and an empty one must stay
    // apart, so all ones can't serve as the mark for "no uid".
    mixedUids.exchanges << exchange(QStringLiteral("ffffffffffffffffffffffff"), 3, 0x03, 0xA100, 8)
                        << exchange(QString(), 4, 0x03, 0xA100, 8);
    QTest::newRow("pairs of different modules") << mixedUids;

    TrafficFrame wholeDrop = udpFrame(QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress());
    // Here the drop reason belongs to the frame, with no exchange left to carry it.
    wholeDrop.drop = TrafficExchange::BadChecksum;
    wholeDrop.exchanges.clear();
    QTest::newRow("datagram refused whole") << wholeDrop;

    TrafficFrame serial;
    serial.sequence = 3;
    serial.timeMs = 17;
    serial.portName = QStringLiteral("/dev/ttyUSB0");
    // The bytes agree with the exchange below: function 03, start a000 and count 0023, which is
    // 35.
    serial.bytes = QByteArray::fromHex("0103a00000231a13");
    serial.exchanges << exchange(QStringLiteral("0123456789abcdef01234567"), 1, 0x03, 0xA000, 35);
    QTest::newRow("serial request") << serial;

    TrafficFrame late = serial;
    late.direction = TrafficFrame::Received;
    // Sets drop and exception on the same exchange, so neither may be stored in place of the
    // other.
    late.exchanges.first().drop = TrafficExchange::Late;
    late.exchanges.first().exception = 4;
    QTest::newRow("late serial answer") << late;

    TrafficFrame switchCommand;
    switchCommand.transport = TrafficFrame::SerialSwitch;
    switchCommand.portName = QStringLiteral("COM3");
    switchCommand.bytes = QByteArray("AT+MODE=RTU\r\n");
    // The -1 values must come back negative; kept as unsigned 16-bit numbers they would return as
    // 65535.
    switchCommand.exchanges << exchange(QString(), 5, -1, -1, -1);
    QTest::newRow("switch command") << switchCommand;

    QTest::newRow("empty") << TrafficFrame();
}

void TestPackedTrafficFrame::comesBackWhole()
{
    QFETCH(TrafficFrame, frame);

    const PackedTrafficFrame packed(frame);
    const TrafficFrame back = packed.unpacked();

    // Compared first because a mismatch then prints two readable lines. The fields are still
    // checked one by one below, whether or not the line shows them.
    QCOMPARE(TrafficText::line(back), TrafficText::line(frame));
    QCOMPARE(back.bytes, frame.bytes);
    QCOMPARE(packed.bytes(), frame.bytes);
    QCOMPARE(back.sequence, frame.sequence);
    // Time, direction and bytes are read straight from the packed form, which checks these
    // accessors without unpacking.
    QCOMPARE(packed.timeMs(), frame.timeMs);
    QCOMPARE(packed.direction(), frame.direction);
    QCOMPARE(back.transport, frame.transport);
    QCOMPARE(back.drop, frame.drop);
    QCOMPARE(back.portName, frame.portName);
    QCOMPARE(back.localAddress, frame.localAddress);
    // Checked apart from equality so that a missing address can't come back as a zero one.
    QCOMPARE(back.localAddress.isNull(), frame.localAddress.isNull());
    QCOMPARE(back.localPort, frame.localPort);
    QCOMPARE(back.peerAddress, frame.peerAddress);
    QCOMPARE(back.peerAddress.isNull(), frame.peerAddress.isNull());
    QCOMPARE(back.peerPort, frame.peerPort);
    // Guards the loop: a different count ends the test here, before at(k) could go past the end.
    QCOMPARE(back.exchanges.size(), frame.exchanges.size());
    for (int k = 0; k < frame.exchanges.size(); ++k) {
        const TrafficExchange &want = frame.exchanges.at(k);
        const TrafficExchange &got = back.exchanges.at(k);
        QCOMPARE(got.uid, want.uid);
        QCOMPARE(got.devId, want.devId);
        QCOMPARE(got.function, want.function);
        QCOMPARE(got.start, want.start);
        QCOMPARE(got.count, want.count);
        QCOMPARE(got.exception, want.exception);
        QCOMPARE(got.answers, want.answers);
        QCOMPARE(got.drop, want.drop);
    }
}

QTEST_APPLESS_MAIN(TestPackedTrafficFrame)
#include "tst_packedtrafficframe.moc"
