// The UDP device functions and the Ethernet search against simulated modules
// (modsim --udp) on the segments of the private network.
#include "forgedreplies.h"
#include "journalvalues.h"
#include "prj/modbus/udpmbfunction.h"
#include "resultrecorder.h"
#include "testconstants.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QSet>
#include <QtTest>

namespace {
const QString kUid23 = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFF");
const QString kLastOfAll = QStringLiteral("00000000000000000000cafe");
const int kSearchTimeoutMs = 60000;

// Asks for the blocks a module announces as soon as it is found, as the main
// window does: what a forged device-information reply would make it send.
class FollowUpReader : public QObject
{
    Q_OBJECT

public:
    explicit FollowUpReader(UdPMbFunction *function) : function(function)
    {
        connect(function, SIGNAL(sigMbRwAnalysisFinish(int, VirMbFunction::EFUNC, void *, QString)), this,
                SLOT(readAnnouncedBlocks(int, VirMbFunction::EFUNC, void *, QString)));
    }

public slots:
    void readAnnouncedBlocks(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
    {
        if (err != 0 || func != VirMbFunction::R_DEV_COMM_DATA_A000_V1 || !pData) {
            return;
        }
        const quint32 mask = static_cast<DEV_COMM_DATA_A000 *>(pData)->interfaceMask;
        if (mask & 0x0F) {
            function->readUartConf(mcuUid);
        }
        if (mask & 0x70) {
            function->readCanConf(mcuUid);
        }
        if (mask & 0x80) {
            function->readEthConf(mcuUid);
            function->readMqttConf(mcuUid);
        }
    }

private:
    UdPMbFunction *function;
};

// On the last result of the first pass of the event loop that hands out
// results, it runs a nested event loop, as a message box does, until the
// modules have sent every answer of the burst.
class BoxDuringABurst : public QObject
{
    Q_OBJECT

public:
    BoxDuringABurst(VirMbFunction *function, const UdpModules *modules, int burst)
        : modules(modules), burst(burst)
    {
        connect(function, SIGNAL(sigMbRwAnalysisFinish(int, VirMbFunction::EFUNC, void *, QString)), this,
                SLOT(openOnLastOfAPass()));
    }

    bool closed = false;

public slots:
    void openOnLastOfAPass()
    {
        if (++results != ModbusPortForUdpBroadcast::kRecordsPerPass) {
            return;
        }
        QEventLoop box;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &box, [this, &box]() {
            if (modules->lines(QStringLiteral("dir"), QStringLiteral("tx")).size() >= burst) {
                box.quit();
            }
        });
        poll.start(10);
        box.exec();
        closed = true;
    }

private:
    const UdpModules *modules;
    int burst;
    int results = 0;
};

QString result(VirMbFunction::EFUNC func, int err, const QString &uid)
{
    return QStringLiteral("%1 %2 %3").arg(int(func)).arg(err).arg(uid);
}

QString hexList(const QVector<quint16> &values)
{
    QStringList items;
    for (quint16 value : values) {
        items << QString::number(value, 16);
    }
    return items.join(QLatin1Char(','));
}

QString readRequest(int start, int count)
{
    return QStringLiteral("fc3 start%1 count%2 values[]").arg(start, 0, 16).arg(count);
}

QString writeRequest(int start, const QVector<quint16> &values)
{
    return QStringLiteral("fc16 start%1 count%2 values[%3]")
        .arg(start, 0, 16)
        .arg(values.size())
        .arg(hexList(values));
}

QStringList describeAll(const QList<QJsonObject> &lines)
{
    QStringList described;
    for (const QJsonObject &line : lines) {
        described << describeExchange(line);
    }
    return described;
}

// Journal lines naming the uid, of any kind.
int linesNaming(const QList<QJsonObject> &lines, const QString &uid)
{
    int count = 0;
    for (const QJsonObject &line : lines) {
        count += line.value(QStringLiteral("uid")).toString() == uid.toLower() ? 1 : 0;
    }
    return count;
}

// Write requests to the uid that reached the segment: received by its module,
// or dropped by the modules there as meant for another.
int writesNaming(const QList<QJsonObject> &lines, const QString &uid)
{
    int count = 0;
    for (const QJsonObject &line : lines) {
        const bool write = line.value(QStringLiteral("dir")).toString() == QLatin1String("rx") &&
                           line.value(QStringLiteral("function")).toInt() == 16;
        const bool dropped = line.value(QStringLiteral("event")).toString() == QLatin1String("dropped");
        count += line.value(QStringLiteral("uid")).toString() == uid.toLower() && (write || dropped) ? 1 : 0;
    }
    return count;
}

QSet<QString> uidsOf(const QList<QJsonObject> &lines)
{
    QSet<QString> uids;
    for (const QJsonObject &line : lines) {
        uids.insert(line.value(QStringLiteral("uid")).toString());
    }
    return uids;
}

UART_CONF sampleUart()
{
    UART_CONF conf;
    conf.baud = 19200;
    conf.devAddr = 5;
    conf.stopBits = 1;
    conf.parity = 2;
    conf.protocol = 1;
    conf.asciiAutoSend = 1;
    conf.asciiAutoSendMs = 250;
    return conf;
}

ETH_CONF sampleEth()
{
    ETH_CONF conf;
    conf.dhcp = 0;
    conf.ethProtocol = 6;
    conf.ipAddr = 0x1E01A8C0; // 192.168.1.30
    conf.netMask = 0x00FFFFFF;
    conf.gateway = 0x0101A8C0;
    return conf;
}

CAN_CONF sampleCan()
{
    CAN_CONF conf;
    conf.protocol = 1;
    conf.devAddr = 7;
    conf.baudKbps = 250;
    return conf;
}

MQTT_CONF sampleMqtt()
{
    MQTT_CONF conf;
    conf.enable = true;
    conf.mqttType = 1;
    conf.productKey = QStringLiteral("pk");
    conf.deviceName = QStringLiteral("dn");
    conf.deviceSecret = QStringLiteral("ds");
    conf.serverAddr = QStringLiteral("iot.example");
    conf.pubTopic = QStringLiteral("up");
    conf.subTopic = QStringLiteral("down");
    return conf;
}

int callOperation(UdPMbFunction &function, const QString &operation, const QString &uid)
{
    if (operation == QLatin1String("readUartConf")) {
        return function.readUartConf(uid);
    }
    if (operation == QLatin1String("readEthConf")) {
        return function.readEthConf(uid);
    }
    if (operation == QLatin1String("readMqttConf")) {
        return function.readMqttConf(uid);
    }
    if (operation == QLatin1String("readCanConf")) {
        return function.readCanConf(uid);
    }
    if (operation == QLatin1String("readDevCommData")) {
        return function.readDevCommData(uid);
    }
    if (operation == QLatin1String("writeUartConf")) {
        return function.writeUartConf(sampleUart(), uid);
    }
    if (operation == QLatin1String("writeEthConf")) {
        return function.writeEthConf(sampleEth(), uid);
    }
    if (operation == QLatin1String("writeMqttConf")) {
        return function.writeMqttConf(sampleMqtt(), uid);
    }
    if (operation == QLatin1String("writeCanConf")) {
        return function.writeCanConf(sampleCan(), uid);
    }
    if (operation == QLatin1String("commitConf")) {
        return function.commitConf(uid);
    }
    if (operation == QLatin1String("restartDev")) {
        return function.restartDev(uid);
    }
    return -100;
}
} // namespace

class TestUdpMbFunction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void classNameReadsAsTheBase();
    void searchFrameOnTheWire();
    void searchReportsEveryModuleOnce_data();
    void searchReportsEveryModuleOnce();
    void deviceFunctionReachesOnlyItsModule_data();
    void deviceFunctionReachesOnlyItsModule();
    void uidOf23CharactersSendsNothing();
    void modulesBehindBothInterfacesAreFound();
    void hostileDatagramsAreDropped_data();
    void hostileDatagramsAreDropped();
    void searchAfterABoxDuringABurstFindsEveryModule();
    void writesToEveryModuleAreRefused_data();
    void writesToEveryModuleAreRefused();
    void requestsGoOnlyThroughTheCardTheModuleAnsweredOn_data();
    void requestsGoOnlyThroughTheCardTheModuleAnsweredOn();
};

void TestUdpMbFunction::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    // A thousand answers make some ten thousand info and debug lines.
    QLoggingCategory::setFilterRules(QStringLiteral("log.info=false\nlog.debug=false"));
}

void TestUdpMbFunction::classNameReadsAsTheBase()
{
    UdPMbFunction function;
    QCOMPARE(function.metaObject()->className(), "VirMbFunction");
    QVERIFY(function.port);
    QVERIFY(!function.port->parent());
}

void TestUdpMbFunction::searchFrameOnTheWire()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 3), qPrintable(modules.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    function.searchDevByEth(kAllModules);
    QTRY_COMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.summaries().first(),
             result(VirMbFunction::R_DEV_COMM_DATA_A000_V1, 0, modules.uids().first()));
    const QList<QJsonObject> received = modules.lines(QStringLiteral("dir"), QStringLiteral("rx"));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().value(QStringLiteral("raw")).toString(),
             QStringLiteral("5a5400"
                            "ffffffffffffffffffffffff"
                            "06"
                            "0103a0000023"
                            "c1f9"));
}

void TestUdpMbFunction::searchReportsEveryModuleOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one module") << 1;
    QTest::newRow("two modules") << 2;
    QTest::newRow("a thousand modules") << 1000;
}

void TestUdpMbFunction::searchReportsEveryModuleOnce()
{
    QFETCH(int, count);
    UdpModules modules;
    QVERIFY2(modules.start(count, 7), qPrintable(modules.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    recorder.clock.start();
    function.searchDevByEth(kAllModules);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), count, kSearchTimeoutMs);
    const qint64 elapsedMs = recorder.lastResultMs;
    // A read to the first module afterwards: its answer comes after every
    // answer to the search, so a duplicate would show by then.
    QCOMPARE(function.readCanConf(modules.uids().first()), 0);
    QTRY_COMPARE(recorder.results.size(), count + 1);
    QCOMPARE(recorder.summaries().last(), result(VirMbFunction::R_CAN_CONF_V1, 0, modules.uids().first()));
    const QStringList found = recorder.uids().mid(0, count);
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), count);
    QStringList sortedFound = found;
    sortedFound.sort();
    QStringList expected = modules.uids();
    expected.sort();
    QCOMPARE(sortedFound, expected);
    for (int k = 0; k < count; ++k) {
        QCOMPARE(recorder.summaries().at(k), result(VirMbFunction::R_DEV_COMM_DATA_A000_V1, 0, found.at(k)));
        QCOMPARE(found.at(k), found.at(k).toLower());
    }
    qInfo("search answered by %d modules, the last answer after %lld ms", count, elapsedMs);
}

void TestUdpMbFunction::deviceFunctionReachesOnlyItsModule_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QList<int>>("funcs");
    QTest::addColumn<QString>("event");
    VirMbFunction encoder;
    const QString commit = writeRequest(0x051F, {COMMIT_CMD});
    const int cmd = VirMbFunction::W_DEV_CMD_V1;
    QTest::newRow("readUartConf") << "readUartConf" << QStringList{readRequest(0x0515, 10)}
                                  << QList<int>{VirMbFunction::R_UART_CONF_V1} << QString();
    QTest::newRow("readEthConf") << "readEthConf" << QStringList{readRequest(0xA100, 27)}
                                 << QList<int>{VirMbFunction::R_ETH_CONF_V1} << QString();
    QTest::newRow("readMqttConf") << "readMqttConf"
                                  << QStringList{readRequest(0xA300, 15), readRequest(0xA400, 120),
                                                 readRequest(0xA500, 120), readRequest(0xA600, 120)}
                                  << QList<int>{VirMbFunction::R_MQTT_CONF_V1} << QString();
    QTest::newRow("readCanConf") << "readCanConf" << QStringList{readRequest(0xA200, 4)}
                                 << QList<int>{VirMbFunction::R_CAN_CONF_V1} << QString();
    QTest::newRow("readDevCommData") << "readDevCommData" << QStringList{readRequest(0xA000, 35)}
                                     << QList<int>{VirMbFunction::R_DEV_COMM_DATA_A000_V1} << QString();
    QTest::newRow("writeUartConf") << "writeUartConf"
                                   << QStringList{writeRequest(0x0515, encoder.uartConfToRegs(sampleUart())),
                                                  commit}
                                   << QList<int>{VirMbFunction::W_UART_CONF_V1, cmd} << "commit";
    QTest::newRow("writeEthConf") << "writeEthConf"
                                  << QStringList{writeRequest(0xA100, encoder.ethConfToRegs(sampleEth())),
                                                 commit}
                                  << QList<int>{VirMbFunction::W_ETH_CONF_V1, cmd} << "commit";
    const QVector<QVector<quint16>> mqtt = encoder.mqttConfToRegs(sampleMqtt());
    QTest::newRow("writeMqttConf") << "writeMqttConf"
                                   << QStringList{writeRequest(0xA300, mqtt.at(0)),
                                                  writeRequest(0xA400, mqtt.at(1)),
                                                  writeRequest(0xA500, mqtt.at(2)),
                                                  writeRequest(0xA600, mqtt.at(3)), commit}
                                   << QList<int>{VirMbFunction::W_MQTT_CONF_V1, cmd} << "commit";
    QTest::newRow("writeCanConf") << "writeCanConf"
                                  << QStringList{writeRequest(0xA200, encoder.canConfToRegs(sampleCan())),
                                                 commit}
                                  << QList<int>{VirMbFunction::W_CAN_CONF_V1, cmd} << "commit";
    QTest::newRow("commitConf") << "commitConf" << QStringList{commit} << QList<int>{cmd} << "commit";
    QTest::newRow("restartDev") << "restartDev" << QStringList{writeRequest(0x051F, {RESTART_CMD})}
                                << QList<int>{cmd} << "restart";
}

// Two modules on the segment; every request names the second one, and only
// the second one may have received anything.
void TestUdpMbFunction::deviceFunctionReachesOnlyItsModule()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, requests);
    QFETCH(QList<int>, funcs);
    QFETCH(QString, event);
    UdpModules modules;
    QVERIFY2(modules.start(2, 5, {QStringLiteral("--restart-ms"), QStringLiteral("100")}),
             qPrintable(modules.errorText()));
    const QString target = modules.uids().at(1);
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    QCOMPARE(callOperation(function, operation, target), 0);
    QTRY_COMPARE(recorder.results.size(), funcs.size());
    QStringList expected;
    for (int func : funcs) {
        expected << result(VirMbFunction::EFUNC(func), 0, target);
    }
    QCOMPARE(recorder.summaries(), expected);
    QTRY_COMPARE(modules.lines(QStringLiteral("dir"), QStringLiteral("tx")).size(), requests.size());
    const QList<QJsonObject> received = modules.lines(QStringLiteral("dir"), QStringLiteral("rx"));
    QCOMPARE(describeAll(received), requests);
    QCOMPARE(uidsOf(received), QSet<QString>{target});
    if (!event.isEmpty()) {
        const QList<QJsonObject> events = modules.lines(QStringLiteral("event"), event);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value(QStringLiteral("uid")).toString(), target);
    }
}

// The search goes through the port like every request: a uid the port
// refuses sends nothing, and the search still counts as accepted.
void TestUdpMbFunction::uidOf23CharactersSendsNothing()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 9), qPrintable(modules.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    TestSupport::MessageCapture capture;
    QCOMPARE(function.readUartConf(kUid23), -1);
    QCOMPARE(function.readDevCommData(kUid23), 0);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("ERR mcuUid")), 2);
    // A good read after them: had anything gone out, the module would have
    // journalled it first.
    QCOMPARE(function.readCanConf(modules.uids().first()), 0);
    QTRY_COMPARE(recorder.results.size(), 1);
    const QList<QJsonObject> journal = modules.journal();
    QCOMPARE(journal.size(), 2);
    QCOMPARE(describeExchange(journal.first()), readRequest(0xA200, 4));
}

// Two network cards: a module behind each, one search finds both.
void TestUdpMbFunction::modulesBehindBothInterfacesAreFound()
{
    UdpModules first;
    QVERIFY2(first.start(1, 21, {}, 1), qPrintable(first.errorText()));
    UdpModules second;
    QVERIFY2(second.start(1, 22, {}, 2), qPrintable(second.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    function.searchDevByEth(kAllModules);
    QTRY_COMPARE(recorder.results.size(), 2);
    const QStringList found = recorder.uids();
    QCOMPARE(QSet<QString>(found.begin(), found.end()),
             (QSet<QString>{first.uids().first(), second.uids().first()}));
    QCOMPARE(first.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
    QCOMPARE(second.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
    // Each request names one module and goes out only on the card that
    // module answered through.
    QCOMPARE(function.readCanConf(second.uids().first()), 0);
    QTRY_COMPARE(recorder.results.size(), 3);
    QCOMPARE(recorder.summaries().last(), result(VirMbFunction::R_CAN_CONF_V1, 0, second.uids().first()));
    QCOMPARE(first.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
}

void TestUdpMbFunction::hostileDatagramsAreDropped_data()
{
    using namespace ForgedReplies;
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::addColumn<bool>("searchFirst");
    QTest::addColumn<int>("records"); // results the forged datagrams make
    QTest::addColumn<int>("sentOut"); // datagrams reaching the other segment, the search included
    const QString forged = forgedUid(0);
    QVector<quint16> mqttFirst(15, 0);
    mqttFirst[0] = 1;
    QTest::newRow("unsolicited device information")
        << QList<QByteArray>{deviceInformationReply(forged, 0xFF)} << false << 0 << 0;
    QTest::newRow("unsolicited results of every kind")
        << QList<QByteArray>{readReply(forged, 0x0515, QVector<quint16>(10, 1)),
                             readReply(forged, 0xA100, QVector<quint16>(27, 1)),
                             readReply(forged, 0xA200, QVector<quint16>(4, 1)),
                             readReply(forged, 0xA300, mqttFirst),
                             readReply(forged, 0xA400, QVector<quint16>(120, 0x4141)),
                             readReply(forged, 0xA500, QVector<quint16>(120, 0x4141)),
                             readReply(forged, 0xA600, QVector<quint16>(120, 0x4141)),
                             writeReply(forged, 0x0515, QVector<quint16>(10, 1)),
                             writeReply(forged, 0xA100, QVector<quint16>(27, 1)),
                             writeReply(forged, 0xA200, QVector<quint16>(4, 1)),
                             writeReply(forged, 0xA600, QVector<quint16>(120, 0)),
                             writeReply(forged, 0x051F, {COMMIT_CMD})}
        << false << 0 << 0;
    QTest::newRow("restart confirmation for an unknown uid")
        << QList<QByteArray>{writeReply(forged, 0x051F, {RESTART_CMD})} << false << 0 << 0;
    QList<QByteArray> errors;
    for (int k = 0; k < 100; ++k) {
        errors << readExceptionReply(forged, 0x0515, 10);
    }
    QTest::newRow("100 error replies in a burst") << errors << false << 0 << 0;
    QTest::newRow("a burst of new uids") << burstOfNewModules(2000, 0xFF) << false << 0 << 0;
    QList<QByteArray> mqttBlocks;
    for (int k = 0; k < 2000; ++k) {
        mqttBlocks << readReply(forgedUid(k), 0xA300, mqttFirst);
    }
    QTest::newRow("first MQTT blocks of new uids") << mqttBlocks << false << 0 << 0;
    QTest::newRow("the largest datagram of overlapping writes")
        << QList<QByteArray>{largestOverlappingWrites(forged)} << false << 0 << 0;
    // Answers to a real search are believed; what to list is the window's
    // choice. Announcing serial and Ethernet, the all-ones module is asked
    // for its UART, Ethernet and four MQTT blocks: six more searches.
    QTest::newRow("all-ones uid answering a real search")
        << QList<QByteArray>{deviceInformationReply(kAllModules.toLower(), 0x81)} << true << 1 << 7;
    QTest::newRow("a module answering one search twice")
        << QList<QByteArray>{deviceInformationReply(forged, 0), deviceInformationReply(forged, 0)} << true
        << 1 << 1;
    // Each is believed once; the ceiling on answers per search is shown by
    // the tracker's own test, beyond what one burst can carry in time.
    QTest::newRow("a burst of new uids answering a real search")
        << burstOfNewModules(2000, 0) << true << 2000 << 1;
}

// The forged datagrams come from the first segment; a silent module on the
// second counts what the tool sends because of them. The last forged
// datagram answers a read of ours, so once its result is in, the tool has
// handled the others. Then real modules come up on the first segment, and a
// search must find them.
void TestUdpMbFunction::hostileDatagramsAreDropped()
{
    QFETCH(QList<QByteArray>, datagrams);
    QFETCH(bool, searchFirst);
    QFETCH(int, records);
    QFETCH(int, sentOut);
    UdpModules listener;
    QVERIFY2(listener.start(1, 40, {QStringLiteral("--silent")}, 2), qPrintable(listener.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    FollowUpReader follower(&function);
    if (searchFirst) {
        function.searchDevByEth(kAllModules);
    }
    QCOMPARE(function.readCanConf(kNeverHeardUid), 0);
    const qint64 residentBefore = TestSupport::residentKilobytes();
    QVERIFY(ForgedReplies::sendFromSegment(
        datagrams + QList<QByteArray>{ForgedReplies::readReply(kNeverHeardUid, 0xA200, {1, 1, 7, 250})},
        QStringLiteral("10.77.1.1"), 1));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.uids().contains(kNeverHeardUid), kSearchTimeoutMs);
    const qint64 grownKilobytes = TestSupport::residentKilobytes() - residentBefore;
    const int forgedResults = recorder.uids().size() - 1;

    UdpModules modules;
    QVERIFY2(modules.start(2, 41, {}, 1), qPrintable(modules.errorText()));
    function.searchDevByEth(kAllModules);
    const QStringList real = modules.uids();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.uids().contains(real.at(0)) && recorder.uids().contains(real.at(1)),
                             kSearchTimeoutMs);
    // Sent last to a module never heard from, so on every card: once the
    // listener has it, it has everything sent before.
    QCOMPARE(function.readCanConf(kLastOfAll), 0);
    QTRY_COMPARE(linesNaming(listener.journal(), kLastOfAll), 1);
    // Besides: the read the last forged datagram answers, the real search
    // and the last read.
    const int listenerLines = listener.journal().size() - 3;
    qInfo("%d datagrams in: %d results, %d datagrams out, %lld kB more resident", datagrams.size(),
          forgedResults, listenerLines, grownKilobytes);
    QCOMPARE(forgedResults, records);
    QCOMPARE(listenerLines, sentOut);
    QVERIFY2(grownKilobytes < kFloodMemoryBoundKilobytes + TestSupport::kQuarantineKilobytes,
             qPrintable(QString::number(grownKilobytes)));
}

// Before results were handed out from the event loop, a box opened on the
// last answer read in a pass left the socket unread for good: every later
// search found nothing.
void TestUdpMbFunction::searchAfterABoxDuringABurstFindsEveryModule()
{
    const int count = 200;
    UdpModules modules;
    QVERIFY2(modules.start(count, 51), qPrintable(modules.errorText()));
    UdPMbFunction function;
    BoxDuringABurst box(&function, &modules, count);
    ResultRecorder recorder(&function);
    function.searchDevByEth(kAllModules);
    QTRY_VERIFY_WITH_TIMEOUT(box.closed, kSearchTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), count, kSearchTimeoutMs);
    recorder.results.clear();
    function.searchDevByEth(kAllModules);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), count, kSearchTimeoutMs);
    const QStringList found = recorder.uids();
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), count);
}

void TestUdpMbFunction::writesToEveryModuleAreRefused_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation :
         {"writeUartConf", "writeEthConf", "writeMqttConf", "writeCanConf", "commitConf", "restartDev"}) {
        QTest::newRow(operation) << operation;
    }
}

// A module whose identity memory is erased reports the all-ones uid, which
// names every module: a write to it is refused and nothing goes out.
void TestUdpMbFunction::writesToEveryModuleAreRefused()
{
    QFETCH(QString, operation);
    UdpModules modules;
    QVERIFY2(modules.start(2, 52), qPrintable(modules.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    QCOMPARE(callOperation(function, operation, kAllModules), -1);
    QCOMPARE(callOperation(function, operation, kAllModules.toLower()), -1);
    QCOMPARE(function.readCanConf(modules.uids().first()), 0);
    QTRY_COMPARE(recorder.results.size(), 1);
    QCOMPARE(describeAll(modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))),
             QStringList{readRequest(0xA200, 4)});
    QCOMPARE(modules.lines(QStringLiteral("event"), QStringLiteral("commit")).size(), 0);
}

void TestUdpMbFunction::requestsGoOnlyThroughTheCardTheModuleAnsweredOn_data()
{
    QTest::addColumn<bool>("foundOnTheFirstCard");
    QTest::addColumn<int>("onTheSecondSegment");
    QTest::newRow("module found on the first card") << true << 0;
    // Nothing tells where it is: the request goes out on every card.
    QTest::newRow("module never heard from") << false << 2;
}

// A search finds a module behind each card; a CAN write (block and commit)
// then goes to one of them. The second segment's module is read last: once
// its answer is in, its segment has received everything sent before.
void TestUdpMbFunction::requestsGoOnlyThroughTheCardTheModuleAnsweredOn()
{
    QFETCH(bool, foundOnTheFirstCard);
    QFETCH(int, onTheSecondSegment);
    UdpModules first;
    QVERIFY2(first.start(1, 61, {}, 1), qPrintable(first.errorText()));
    UdpModules second;
    QVERIFY2(second.start(1, 62, {}, 2), qPrintable(second.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    function.searchDevByEth(kAllModules);
    QTRY_COMPARE(recorder.results.size(), 2);
    const QString target = foundOnTheFirstCard ? first.uids().first() : kNeverHeardUid;
    QCOMPARE(function.writeCanConf(sampleCan(), target), 0);
    QTRY_COMPARE(writesNaming(first.journal(), target), 2);
    QCOMPARE(function.readCanConf(second.uids().first()), 0);
    QTRY_COMPARE(recorder.summaries().last(), result(VirMbFunction::R_CAN_CONF_V1, 0, second.uids().first()));
    QCOMPARE(writesNaming(second.journal(), target), onTheSecondSegment);
}

QTEST_GUILESS_MAIN(TestUdpMbFunction)
#include "tst_udpmbfunction.moc"
