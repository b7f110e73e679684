// The UDP broadcast port on real sockets in the private network: binding,
// requests reaching modules on the segment, replies and forged datagrams.
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "finishrecorder.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QJsonArray>
#include <QUdpSocket>
#include <QtTest>

namespace {
const QString kForgedUid = QStringLiteral("0123456789abcdef01234567");
const QString kSentinelUid = QStringLiteral("00000000000000000000beef");

QByteArray withChecksum(const QByteArray &bytes)
{
    const int checksum = calcCheckSum(bytes, bytes.size());
    QByteArray datagram = bytes;
    datagram.append(static_cast<char>((checksum >> 8) & 0xFF));
    datagram.append(static_cast<char>(checksum & 0xFF));
    return datagram;
}

QByteArray reply(const QString &uid, const char *pairsHex)
{
    return withChecksum(QByteArray::fromHex("595600" + uid.toLatin1() + pairsHex));
}

// A good reply with a read pair of one value.
QByteArray sentinelReply()
{
    return reply(kSentinelUid, "06010305150001"
                               "0501030200aa");
}

QStringList logTexts(const TestSupport::MessageCapture &capture)
{
    QStringList texts;
    for (const TestSupport::MessageCapture::Message &message : capture.messages()) {
        texts << message.text;
    }
    return texts;
}
} // namespace

class TestUdpPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bindsOneSocketPerBroadcastAddress();
    void forgedRepliesEmitNothing_data();
    void forgedRepliesEmitNothing();
    void readAndWriteReachOnlyTheNamedModule();
    void exceptionsArriveAsOneAndTwo_data();
    void exceptionsArriveAsOneAndTwo();
    void repliesSpoiledByTheModuleEmitNothing();
    void closePortThenReadBindsAgain();
    void closePortFromAReceiverIsSafe();
    void uidOf23CharactersSendsNothing();
};

void TestUdpPort::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
}

void TestUdpPort::bindsOneSocketPerBroadcastAddress()
{
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    // The toolkit gives loopback a broadcast address too; the IPv6 entries
    // have none.
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
    QVERIFY(capture.contains(QStringLiteral("SearchDev eth bind ok \"127.0.0.1\"")));
    QVERIFY(capture.contains(QStringLiteral("SearchDev eth bind ok \"10.77.1.1\"")));
    QVERIFY(capture.contains(QStringLiteral("SearchDev eth bind ok \"10.77.2.1\"")));
    capture.clear();
    port.connectPort();
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind")), 0);
}

void TestUdpPort::forgedRepliesEmitNothing_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray good = reply(kForgedUid, "060103a0000002"
                                              "070103041234abcd");
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'Z';
    wrongMagic[1] = 'T';
    QByteArray wrongChecksum = good;
    wrongChecksum[good.size() - 1] = static_cast<char>(good.at(good.size() - 1) ^ 1);
    QTest::newRow("wrong magic") << withChecksum(wrongMagic.left(wrongMagic.size() - 2));
    QTest::newRow("short") << good.left(16);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong checksum") << wrongChecksum;
    QTest::newRow("request length beyond the end") << reply(kForgedUid, "ff0103a0000002"
                                                                        "070103041234abcd");
    QTest::newRow("response length beyond the end") << reply(kForgedUid, "060103a0000002"
                                                                         "ff0103041234abcd");
    QTest::newRow("read byte count beyond the end") << reply(kForgedUid, "060103a0000002"
                                                                         "07010380123abcd");
    QTest::newRow("unknown request function") << reply(kForgedUid, "060104a0000002"
                                                                   "070104041234abcd");
}

// The forger sends from the second tool address to the first one's port, as
// a module would answer; the sentinel that follows proves the forged datagram
// has been handled before the recorder is read.
void TestUdpPort::forgedRepliesEmitNothing()
{
    QFETCH(QByteArray, datagram);
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    QUdpSocket forger;
    QVERIFY(forger.bind(QHostAddress(QStringLiteral("10.77.2.1")), 0));
    const QHostAddress target(QStringLiteral("10.77.1.1"));
    QCOMPARE(forger.writeDatagram(datagram, target, ModbusPortForUdpBroadcast::kLocalPort),
             qint64(datagram.size()));
    const QByteArray sentinel = sentinelReply();
    QCOMPARE(forger.writeDatagram(sentinel, target, ModbusPortForUdpBroadcast::kLocalPort),
             qint64(sentinel.size()));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.uids, QStringList{kSentinelUid});
    const QString lengthLine = QStringLiteral("readFromudpSocket data： %1").arg(datagram.size());
    QVERIFY2(logTexts(capture).filter(lengthLine).size() == 1, qPrintable(logTexts(capture).join('\n')));
    // Contents never reach the log, not even the uid of the reply.
    QCOMPARE(logTexts(capture).filter(kForgedUid).size(), 0);
}

// Two modules on the segment; requests name the second one.
void TestUdpPort::readAndWriteReachOnlyTheNamedModule()
{
    UdpModules modules;
    QVERIFY2(modules.start(2, 4), qPrintable(modules.errorText()));
    const QString target = modules.uids().at(1);
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    QCOMPARE(port.readHoldingReg(0x0515, 10, target.toUpper()), 0);
    QTRY_COMPARE(finished.count(), 1);
    const MB_DATA read = finished.records.first();
    QCOMPARE(finished.uids.first(), target);
    QCOMPARE(read.mcuUid, QString());
    QCOMPARE(read.rw, 1);
    QCOMPARE(read.err, 0);
    QCOMPARE(read.devId, quint8(1));
    QCOMPARE(read.dataUnit.registerType(), QModbusDataUnit::Invalid);
    QCOMPARE(read.dataUnit.startAddress(), 0x0515);
    QCOMPARE(read.dataUnit.valueCount(), 10u);
    QCOMPARE(read.dataUnit.values(), QVector<quint16>());
    const QList<QJsonObject> sent = modules.lines(QStringLiteral("dir"), QStringLiteral("tx"));
    QCOMPARE(sent.size(), 1);
    QStringList moduleValues;
    for (const QJsonValue &value : sent.first().value(QStringLiteral("values")).toArray()) {
        moduleValues << QString::number(value.toInt());
    }
    QStringList readValues;
    for (quint16 value : read.readValues) {
        readValues << QString::number(value);
    }
    QCOMPARE(readValues, moduleValues);

    const QVector<quint16> values{1, 1, 7, 250};
    QCOMPARE(port.writeHoldingReg(0xA200, 4, values, target), 0);
    QTRY_COMPARE(finished.count(), 2);
    const MB_DATA written = finished.records.last();
    QCOMPARE(finished.uids.last(), target);
    QCOMPARE(written.rw, 0);
    QCOMPARE(written.err, 0);
    QCOMPARE(written.dataUnit.startAddress(), 0xA200);
    QCOMPARE(written.dataUnit.values(), values);
    QCOMPARE(written.dataUnit.valueCount(), 4u);
    QCOMPARE(written.readValues, QVector<quint16>());

    const QList<QJsonObject> received = modules.lines(QStringLiteral("dir"), QStringLiteral("rx"));
    QCOMPARE(received.size(), 2);
    for (const QJsonObject &line : received) {
        QCOMPARE(line.value(QStringLiteral("uid")).toString(), target);
    }
    const QByteArray uidBytes = QByteArray::fromHex(target.toLatin1());
    QCOMPARE(received.at(0).value(QStringLiteral("raw")).toString().toLatin1(),
             ModbusPortForUdpBroadcast::buildRequestDatagram(uidBytes,
                                                             getMbOriCommDataReadHoldingReg(0x0515, 10, 1))
                 .toHex());
    QCOMPARE(describeExchange(received.at(1)), QStringLiteral("fc16 starta200 count4 values[1,1,7,fa]"));
}

void TestUdpPort::exceptionsArriveAsOneAndTwo_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("rw");
    QTest::addColumn<int>("err");
    QTest::newRow("read") << false << 1 << 1;
    QTest::newRow("write") << true << 0 << 2;
}

void TestUdpPort::exceptionsArriveAsOneAndTwo()
{
    QFETCH(bool, write);
    QFETCH(int, rw);
    QFETCH(int, err);
    UdpModules modules;
    QVERIFY2(modules.start(1, 6, {QStringLiteral("--exception-block"), QStringLiteral("can")}),
             qPrintable(modules.errorText()));
    const QString target = modules.uids().first();
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    const int accepted = write ? port.writeHoldingReg(0xA200, 4, {1, 1, 7, 250}, target)
                               : port.readHoldingReg(0xA200, 4, target);
    QCOMPARE(accepted, 0);
    QTRY_COMPARE(finished.count(), 1);
    const MB_DATA record = finished.records.first();
    QCOMPARE(record.rw, rw);
    QCOMPARE(record.err, err);
    QCOMPARE(record.dataUnit.startAddress(), 0xA200);
    QCOMPARE(record.readValues, QVector<quint16>());
    QCOMPARE(finished.uids.first(), target);
    const QList<QJsonObject> sent = modules.lines(QStringLiteral("dir"), QStringLiteral("tx"));
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().value(QStringLiteral("function")).toInt() & 0x80);
}

// The module spoils the checksum and sends a noise datagram before its
// reply: both are read (their length is logged) and neither is emitted.
void TestUdpPort::repliesSpoiledByTheModuleEmitNothing()
{
    UdpModules modules;
    QVERIFY2(
        modules.start(1, 8,
                      {QStringLiteral("--wrong-checksum"), QStringLiteral("--garbage"), QStringLiteral("9")}),
        qPrintable(modules.errorText()));
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QTRY_COMPARE(capture.count(QtInfoMsg, QStringLiteral("readFromudpSocket data：")), 2);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(modules.lines(QStringLiteral("dir"), QStringLiteral("tx")).size(), 1);
}

void TestUdpPort::closePortThenReadBindsAgain()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 10), qPrintable(modules.errorText()));
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    port.closePort();
    TestSupport::MessageCapture capture;
    QCOMPARE(port.readHoldingReg(0x0515, 10, modules.uids().first()), 0);
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.records.first().err, 0);
    QCOMPARE(modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
}

// The main window closes the interface from inside a result (a confirmed
// restart): the socket being read is released while it delivers.
void TestUdpPort::closePortFromAReceiverIsSafe()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 14), qPrintable(modules.errorText()));
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    QObject closer;
    connect(&port, &VirModbusPort::mbRwFinish_sig, &closer, [&port] { port.closePort(); });
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QTRY_COMPARE(finished.count(), 1);
    TestSupport::MessageCapture capture;
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.records.last().err, 0);
}

void TestUdpPort::uidOf23CharactersSendsNothing()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 12), qPrintable(modules.errorText()));
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    TestSupport::MessageCapture capture;
    const QString uid23 = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFF");
    QCOMPARE(port.readHoldingReg(0xA000, 35, uid23), -1);
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5A51}, uid23), -1);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("ERR mcuUid")), 2);
    // A good read after them: had anything gone out, the module would have
    // journalled it first.
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QTRY_COMPARE(finished.count(), 1);
    const QList<QJsonObject> journal = modules.journal();
    QCOMPARE(journal.size(), 2);
    QCOMPARE(describeExchange(journal.first()), QStringLiteral("fc3 starta200 count4 values[]"));
}

QTEST_GUILESS_MAIN(TestUdpPort)
#include "tst_udpport.moc"
