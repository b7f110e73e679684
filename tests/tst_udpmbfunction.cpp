// The UDP device functions and the Ethernet search against simulated modules
// (modsim --udp) on the segments of the private network.
#include "prj/modbus/udpmbfunction.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <QtTest>

namespace {
const QString kAllModules = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF");
const QString kUid23 = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFF");
const int kSearchTimeoutMs = 60000;

// Keeps what the device functions report, copied during the delivery.
class ResultRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ResultRecorder(VirMbFunction *function)
    {
        connect(function, SIGNAL(sigMbRwAnalysisFinish(int, VirMbFunction::EFUNC, void *, QString)), this,
                SLOT(record(int, VirMbFunction::EFUNC, void *, QString)));
    }

    QStringList results; // "func err uid"
    QStringList uids;
    QElapsedTimer clock;
    qint64 lastResultMs = -1; // since clock.start()

public slots:
    void record(int err, VirMbFunction::EFUNC func, void *, QString mcuUid)
    {
        results << QStringLiteral("%1 %2 %3").arg(int(func)).arg(err).arg(mcuUid);
        uids << mcuUid;
        lastResultMs = clock.isValid() ? clock.elapsed() : -1;
    }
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
    void uidOf23CharactersSendsNoRequestButAnEmptySearch();
    void modulesBehindBothInterfacesAreFound();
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
    QCOMPARE(recorder.results.first(),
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
    QCOMPARE(recorder.results.last(), result(VirMbFunction::R_CAN_CONF_V1, 0, modules.uids().first()));
    const QStringList found = recorder.uids.mid(0, count);
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), count);
    QStringList sortedFound = found;
    sortedFound.sort();
    QStringList expected = modules.uids();
    expected.sort();
    QCOMPARE(sortedFound, expected);
    for (int k = 0; k < count; ++k) {
        QCOMPARE(recorder.results.at(k), result(VirMbFunction::R_DEV_COMM_DATA_A000_V1, 0, found.at(k)));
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
    QCOMPARE(recorder.results, expected);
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

void TestUdpMbFunction::uidOf23CharactersSendsNoRequestButAnEmptySearch()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 9), qPrintable(modules.errorText()));
    UdPMbFunction function;
    ResultRecorder recorder(&function);
    TestSupport::MessageCapture capture;
    QCOMPARE(function.readUartConf(kUid23), -1);
    QCOMPARE(function.readDevCommData(kUid23), 0);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("ERR mcuUid")), 2);
    // The empty search datagram is what reaches the module; the refused read
    // went out before it and would show first.
    QTRY_COMPARE(modules.lines(QStringLiteral("event"), QStringLiteral("dropped")).size(), 1);
    const QList<QJsonObject> journal = modules.journal();
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().value(QStringLiteral("raw")).toString(), QString());
    QCOMPARE(recorder.results, QStringList());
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
    QCOMPARE(QSet<QString>(recorder.uids.begin(), recorder.uids.end()),
             (QSet<QString>{first.uids().first(), second.uids().first()}));
    QCOMPARE(first.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
    QCOMPARE(second.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
    // Each request names one module; the other segment's module hears it
    // too and ignores it.
    QCOMPARE(function.readCanConf(second.uids().first()), 0);
    QTRY_COMPARE(recorder.results.size(), 3);
    QCOMPARE(recorder.results.last(), result(VirMbFunction::R_CAN_CONF_V1, 0, second.uids().first()));
    QCOMPARE(first.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 1);
}

QTEST_GUILESS_MAIN(TestUdpMbFunction)
#include "tst_udpmbfunction.moc"
