// Secrets inside frames on their way to the traffic monitor: the password and
// device secret registers are masked in serial frames and in both kinds of
// datagram, the checksums fit the masked bytes, and nothing else changes.
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/trafficsecrets.h"
#include "comm/lib/modbus/traffictap.h"
#include "forgedreplies.h"
#include "prj/modbus/virmbfunction.h"

#include <QtTest>

namespace {

// Nine bytes, so it fills four registers and the high byte of a fifth. The tests look for the
// whole text before masking, to prove the input carries it, and for its first two bytes
// afterwards.
const QByteArray kSecret("S3cret-Pw");
const char kUid[] = "0123456789abcdef01234567";

QByteArray word(int value)
{
    QByteArray bytes;
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    bytes.append(static_cast<char>(value & 0xFF));
    return bytes;
}

// count register values (two bytes each) with kSecret starting at register
// `at` of the block.
QByteArray valuesWithSecret(int count, int at)
{
    QByteArray values(2 * count, '\0');
    values.replace(2 * at, kSecret.size(), kSecret);
    // A secret running past the block would make the array grow in replace(), so the result is cut
    // back to two bytes per register.
    return values.left(2 * count);
}

QByteArray rtu(const QByteArray &body)
{
    return body + TrafficSecrets::rtuCrc(body);
}

// Address, function 0x10, start, register count, byte count, values. Both counts come from values,
// which must hold whole registers and fit the one-byte count: 120 registers give 0x0078 and 0xF0.
QByteArray writePdu(quint8 devId, int start, const QByteArray &values)
{
    return QByteArray(1, static_cast<char>(devId)) + '\x10' + word(start) + word(values.size() / 2) +
           QByteArray(1, static_cast<char>(values.size())) + values;
}

QByteArray readAnswerPdu(quint8 devId, const QByteArray &values)
{
    return QByteArray(1, static_cast<char>(devId)) + '\x03' +
           QByteArray(1, static_cast<char>(values.size())) + values;
}

QByteArray readRequestPdu(quint8 devId, int start, int count)
{
    return QByteArray(1, static_cast<char>(devId)) + '\x03' + word(start) + word(count);
}

QByteArray uidBytes()
{
    return QByteArray::fromHex(kUid);
}

// The length 3 is spelled out because the zero byte would otherwise end the string literal. With
// the 12-byte uid the header is 15 bytes, and the checksum is added behind the pairs.
QByteArray replyDatagram(const QByteArray &pairs)
{
    return ForgedReplies::withChecksum(QByteArray("YV\0", 3) + uidBytes() + pairs);
}

// Request and answer each follow a one-byte length, so neither may exceed 255 bytes; a write of
// 120 registers takes 7 + 240 = 247.
QByteArray pair(const QByteArray &requestPdu, const QByteArray &answerPdu)
{
    return QByteArray(1, static_cast<char>(requestPdu.size())) + requestPdu +
           QByteArray(1, static_cast<char>(answerPdu.size())) + answerPdu;
}

bool datagramChecksumFits(const QByteArray &datagram)
{
    const int end = datagram.size() - 2;
    const auto checksum = static_cast<quint16>(calcCheckSum(datagram, end) & 0xFFFF);
    return datagram.mid(end) == word(checksum);
}

class Recorder : public TrafficListener
{
public:
    void frameSeen(const TrafficFrame &frame) override { frames.append(frame); }
    QList<TrafficFrame> frames;
};

} // namespace

class TestTrafficSecrets : public QObject
{
    Q_OBJECT

private slots:
    void secretRegistersShouldBeTheMqttPasswordAndDeviceSecretHalves();
    void serialFramesShouldLoseTheirSecrets_data();
    void serialFramesShouldLoseTheirSecrets();
    void datagramsShouldLoseTheirSecrets_data();
    void datagramsShouldLoseTheirSecrets();
    void aFrameWithoutSecretsShouldStayAsItIs();
    void listenersShouldOnlySeeMaskedBytes();
};

// Tests the registers on either side of each border: in the first block offset 59 is still open
// and the secret range runs from 60 to 119, in the second it runs from 0 to 59 and 60 is open. An
// error of one register in a range shows here.
void TestTrafficSecrets::secretRegistersShouldBeTheMqttPasswordAndDeviceSecretHalves()
{
    const int passwordBlock = VirMbFunction::regTable[REG_MQTT_CONF_2].startAddress;
    const int secretBlock = VirMbFunction::regTable[REG_MQTT_CONF_3].startAddress;
    QVERIFY(!TrafficSecrets::isSecretRegister(passwordBlock + 59)); // user name
    QVERIFY(TrafficSecrets::isSecretRegister(passwordBlock + 60));
    QVERIFY(TrafficSecrets::isSecretRegister(passwordBlock + 119));
    QVERIFY(TrafficSecrets::isSecretRegister(secretBlock));
    QVERIFY(TrafficSecrets::isSecretRegister(secretBlock + 59));
    QVERIFY(!TrafficSecrets::isSecretRegister(secretBlock + 60)); // server address
}

void TestTrafficSecrets::serialFramesShouldLoseTheirSecrets_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("isAnswer");
    QTest::addColumn<int>("requestStart");

    QTest::newRow("password write") << rtu(writePdu(1, 0xA400, valuesWithSecret(120, 60))) << false << -1;
    QTest::newRow("device secret write") << rtu(writePdu(1, 0xA500, valuesWithSecret(120, 0))) << false << -1;
    // 0xA440 is offset 64 of the block at 0xA400, so the write begins inside the password range,
    // which starts at offset 60.
    QTest::newRow("write of part of the password")
        << rtu(writePdu(7, 0xA440, valuesWithSecret(8, 0))) << false << -1;
    QTest::newRow("password read answer")
        << rtu(readAnswerPdu(1, valuesWithSecret(120, 60))) << true << 0xA400;
    QTest::newRow("device secret read answer")
        << rtu(readAnswerPdu(1, valuesWithSecret(120, 0))) << true << 0xA500;
    // Without a start address no register can be ruled out, yet the secret at register 3 must
    // still disappear.
    QTest::newRow("answer to an unknown read")
        << rtu(readAnswerPdu(1, valuesWithSecret(20, 3))) << true << -1;
}

void TestTrafficSecrets::serialFramesShouldLoseTheirSecrets()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, isAnswer);
    QFETCH(int, requestStart);
    QVERIFY(frame.contains(kSecret));
    const QByteArray masked = isAnswer ? TrafficSecrets::maskedAnswerFrame(frame, requestStart)
                                       : TrafficSecrets::maskedRequestFrame(frame);
    QCOMPARE(masked.size(), frame.size());
    QVERIFY(!masked.contains(kSecret.left(2)));
    // One star more than the secret has bytes: the tenth is the low byte of its fifth register, so
    // masking works on whole registers and covers the filler zero too.
    QVERIFY(masked.contains(QByteArray(kSecret.size() + 1, '*')));
    // The header stays; the CRC is the one of the masked bytes.
    QCOMPARE(masked.left(3), frame.left(3));
    QCOMPARE(masked.right(2), TrafficSecrets::rtuCrc(masked.left(masked.size() - 2)));
}

void TestTrafficSecrets::datagramsShouldLoseTheirSecrets_data()
{
    QTest::addColumn<QByteArray>("datagram");

    QTest::newRow("request writing the password") << ModbusPortForUdpBroadcast::buildRequestDatagram(
        uidBytes(), writePdu(1, 0xA400, valuesWithSecret(120, 60)));
    QTest::newRow("reply echoing a device secret write") << replyDatagram(
        pair(writePdu(1, 0xA500, valuesWithSecret(120, 0)), QByteArray::fromHex("0110a5000078")));
    QTest::newRow("reply to a password read")
        << replyDatagram(pair(readRequestPdu(1, 0xA400, 120), readAnswerPdu(1, valuesWithSecret(120, 60))));
    // The first pair reads plain registers, so the masking has to step over it by its lengths to
    // reach the secret in the second.
    QTest::newRow("second pair of a reply")
        << replyDatagram(pair(readRequestPdu(1, 0xA000, 2), readAnswerPdu(1, QByteArray(4, '\x01'))) +
                         pair(readRequestPdu(1, 0xA500, 60), readAnswerPdu(1, valuesWithSecret(60, 0))));
    // The length 0xF0 announces 240 bytes where 15 are left before the checksum. The pair cannot
    // be walked, and still the secret behind it must be masked.
    QTest::newRow("pair whose lengths point past the end")
        << replyDatagram(QByteArray::fromHex("f00103a5000078") + kSecret);
}

void TestTrafficSecrets::datagramsShouldLoseTheirSecrets()
{
    QFETCH(QByteArray, datagram);
    QVERIFY(datagram.contains(kSecret));
    const QByteArray masked = TrafficSecrets::maskedDatagram(datagram);
    QCOMPARE(masked.size(), datagram.size());
    QVERIFY(!masked.contains(kSecret.left(2)));
    QCOMPARE(masked.left(15), datagram.left(15));
    QVERIFY(datagramChecksumFits(masked));
}

// The same secret text is placed in registers outside the secret ranges, which shows that the
// address decides and not the content. The user name write of 60 registers ends at offset 59,
// directly before the password.
void TestTrafficSecrets::aFrameWithoutSecretsShouldStayAsItIs()
{
    const QByteArray values = valuesWithSecret(10, 0);
    const QByteArray uartWrite = rtu(writePdu(1, 0x0515, values));
    QCOMPARE(TrafficSecrets::maskedRequestFrame(uartWrite), uartWrite);
    const QByteArray userNameWrite = rtu(writePdu(1, 0xA400, valuesWithSecret(60, 0)));
    QCOMPARE(TrafficSecrets::maskedRequestFrame(userNameWrite), userNameWrite);
    const QByteArray uartAnswer = rtu(readAnswerPdu(1, values));
    QCOMPARE(TrafficSecrets::maskedAnswerFrame(uartAnswer, 0x0515), uartAnswer);
    const QByteArray reply = replyDatagram(pair(readRequestPdu(1, 0xA600, 10), readAnswerPdu(1, values)));
    QCOMPARE(TrafficSecrets::maskedDatagram(reply), reply);
}

// Publishes unmasked frames and reads the recorder without running an event loop, so publish() has
// to reach the listener before it returns. The recorder is a local, hence it is taken off the tap
// before the function ends.
void TestTrafficSecrets::listenersShouldOnlySeeMaskedBytes()
{
    Recorder recorder;
    QVERIFY(!TrafficTap::isWatched());
    TrafficTap::addListener(&recorder);
    QVERIFY(TrafficTap::isWatched());
    TrafficFrame sent;
    sent.transport = TrafficFrame::SerialModbus;
    sent.bytes = rtu(writePdu(1, 0xA400, valuesWithSecret(120, 60)));
    TrafficTap::publish(sent);
    TrafficFrame answer;
    answer.transport = TrafficFrame::SerialModbus;
    answer.direction = TrafficFrame::Received;
    TrafficExchange exchange;
    // The start of the read lets the tap place the answer's values at 0xA500; the answer bytes
    // don't hold it.
    exchange.start = 0xA500;
    answer.exchanges.append(exchange);
    answer.bytes = rtu(readAnswerPdu(1, valuesWithSecret(120, 0)));
    TrafficTap::publish(answer);
    TrafficTap::removeListener(&recorder);
    QVERIFY(!TrafficTap::isWatched());

    QCOMPARE(recorder.frames.size(), 2);
    // The test sets neither sequence nor time, so both must have been filled in on the way to the
    // listener.
    QVERIFY(recorder.frames.at(1).sequence > recorder.frames.at(0).sequence);
    for (const TrafficFrame &frame : qAsConst(recorder.frames)) {
        QVERIFY(!frame.bytes.contains(kSecret.left(2)));
        QVERIFY(frame.timeMs > 0);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTrafficSecrets)
#include "tst_trafficsecrets.moc"
