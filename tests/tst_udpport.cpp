// The UDP broadcast port on real sockets in the private network: binding,
// requests reaching modules on the segment, replies and forged datagrams.
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "finishrecorder.h"
#include "testsupport.h"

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

QTEST_GUILESS_MAIN(TestUdpPort)
#include "tst_udpport.moc"
