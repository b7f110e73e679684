/*
 * Drives UartMbFunction over a pseudo terminal pair against a simulated serial module and checks
 * both ends: the requests the module journals and the typed results the recorder collects. A test
 * opens the line, which switches the module's mode and then connects the port, and queues reads or
 * writes whose return value 0 means no more than accepted. The outcomes arrive through the event
 * loop, so a test waits for the expected number of results before it compares them. The terminal
 * pair and the module are shared by the helpers and made anew for each test and data row.
 */
#include "journalvalues.h"
#include "prj/modbus/uartmbfunction.h"
#include "resultrecorder.h"
#include "simulatedserialmodule.h"
#include "testconstants.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Replaces the commit, to show every write reaches it through the virtual call.
class OwnCommit : public UartMbFunction
{
public:
    int commitConf(QString) override
    {
        ++commits;
        // Unlike the 0 of an accepted request, 42 shows that a write returns what the commit
        // returned. The base class isn't called, so no commit word reaches the module.
        return 42;
    }
    int commits = 0;
};

// Puts each request as function@start x count, with the start in hex: function 16, start 0xA200
// and 4 registers give 16@a200x4. Requests are joined by spaces in journal order.
QString describe(const QList<QJsonObject> &requests)
{
    QStringList parts;
    for (const QJsonObject &line : requests) {
        parts << QStringLiteral("%1@%2x%3")
                     .arg(line.value(QStringLiteral("function")).toInt())
                     .arg(line.value(QStringLiteral("start")).toInt(), 0, 16)
                     .arg(line.value(QStringLiteral("count")).toInt());
    }
    return parts.join(QLatin1Char(' '));
}

enum Write { WriteUart, WriteEth, WriteCan, WriteMqtt };

// Writes the settings below to one block, then asks for the block back; the
// encoded block(s) the module should receive go to *blocks.
int writeThenReadBack(UartMbFunction &function, Write write, QVector<QVector<quint16>> *blocks)
{
    UART_CONF uart;
    uart.baud = 19200;
    uart.devAddr = 1;
    uart.parity = 2;
    uart.protocol = 1;
    ETH_CONF eth;
    eth.ethProtocol = 6;
    // The first octet is the lowest byte, so 0x1E here is the last octet of the address and the
    // mask below covers the first three.
    eth.ipAddr = 0x1E01A8C0;
    eth.netMask = 0x00FFFFFF;
    CAN_CONF can;
    can.devAddr = 9;
    can.baudKbps = 500;
    MQTT_CONF mqtt;
    mqtt.mqttType = 1;
    mqtt.productKey = QStringLiteral("pk");
    mqtt.deviceName = QStringLiteral("dn");
    mqtt.deviceSecret = QStringLiteral("ds");
    mqtt.serverAddr = QStringLiteral("iot.example");
    mqtt.pubTopic = QStringLiteral("up");
    // Stays negative if no case matches, which the caller's check for 0 then catches.
    int accepted = -1;
    switch (write) {
    case WriteUart:
        *blocks = {function.uartConfToRegs(uart)};
        // The write and the read are queued one behind the other without waiting. The read can
        // show the new settings only if it is carried out after the block and its commit.
        accepted = function.writeUartConf(uart, kAllModules);
        function.readUartConf(kAllModules);
        break;
    case WriteEth:
        *blocks = {function.ethConfToRegs(eth)};
        accepted = function.writeEthConf(eth, kAllModules);
        function.readEthConf(kAllModules);
        break;
    case WriteCan:
        *blocks = {function.canConfToRegs(can)};
        accepted = function.writeCanConf(can, kAllModules);
        function.readCanConf(kAllModules);
        break;
    case WriteMqtt:
        *blocks = function.mqttConfToRegs(mqtt);
        accepted = function.writeMqttConf(mqtt, kAllModules);
        function.readMqttConf(kAllModules);
        break;
    }
    return accepted;
}

// The fields of a read-back record the writes above set, as the rows of
// writeIsFollowedByTheCommit expect them.
QString writtenFields(const Result &result)
{
    // Picks the fields by the kind of result, so a result of another kind yields "func N" and the
    // failed comparison names what arrived.
    switch (result.func) {
    case VirMbFunction::R_UART_CONF_V1:
        return QStringLiteral("baud %1 parity %2 protocol %3")
            .arg(result.uart.baud)
            .arg(int(result.uart.parity))
            .arg(int(result.uart.protocol));
    case VirMbFunction::R_ETH_CONF_V1:
        return QStringLiteral("ip %1 mask %2 protocol %3")
            .arg(result.eth.ipAddr, 0, 16)
            .arg(result.eth.netMask, 0, 16)
            .arg(int(result.eth.ethProtocol));
    case VirMbFunction::R_CAN_CONF_V1:
        return QStringLiteral("address %1 kbps %2").arg(result.can.devAddr).arg(result.can.baudKbps);
    case VirMbFunction::R_MQTT_CONF_V1:
        // The number fills %1 first; the five-text arg() then fills %2 to %6 in one pass, so a
        // percent sign inside a setting isn't taken for a marker.
        return QStringLiteral("type %1 key %2 device %3 secret %4 server %5 topic %6")
            .arg(result.mqtt.mqttType)
            .arg(result.mqtt.productKey, result.mqtt.deviceName, result.mqtt.deviceSecret,
                 result.mqtt.serverAddr, result.mqtt.pubTopic);
    default:
        return QStringLiteral("func %1").arg(int(result.func));
    }
}

} // namespace

// Lets QtTest hold a Write in a table column. The macro specialises a Qt template and therefore
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Write)

class TestUartMbFunction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ownsAPortWithoutParent();
    void readsEveryBlockOfASwitchedModule();
    void writeIsFollowedByTheCommit_data();
    void writeIsFollowedByTheCommit();
    void restartKeepsTheCommittedSettings();
    void failuresArriveAsTypedResults_data();
    void failuresArriveAsTypedResults();
    void everyWriteCommitsThroughTheVirtualCall();

private:
    bool openLine(UartMbFunction &function, const QStringList &moduleOptions = {});
    bool reopenLine(UartMbFunction &function);

    QScopedPointer<TestSupport::PtyPair> pty;
    QScopedPointer<SimulatedSerialModule> module;
};

void TestUartMbFunction::init()
{
    pty.reset(new TestSupport::PtyPair);
}

void TestUartMbFunction::cleanup()
{
    // The module goes first because it was given one end of the pair.
    module.reset();
    pty.reset();
}

// What the window's connect handler does: the mode switch, then the master.
bool TestUartMbFunction::openLine(UartMbFunction &function, const QStringList &moduleOptions)
{
    if (!pty->isReady()) {
        return false;
    }
    module.reset(new SimulatedSerialModule(pty->second(), moduleOptions));
    // The module must be ready before the mode switch is sent, and && keeps that order; a switch
    // sent earlier could go unheard.
    return module->isReady() && reopenLine(function);
}

bool TestUartMbFunction::reopenLine(UartMbFunction &function)
{
    // The journal keeps earlier switches, and after a restart it already holds one. Waiting for a
    // number above this count makes sure that the new switch was seen.
    const int switches = module->events(QStringLiteral("mode-switch")).size();
    if (!TestSupport::sendModeSwitch(pty->first())) {
        return false;
    }
    if (!module->waitFor([this, switches](const QList<QJsonObject> &) {
            return module->events(QStringLiteral("mode-switch")).size() > switches;
        })) {
        return false;
    }
    // Opens the same end the switch was sent through, and the module must have confirmed the
    // switch first. connectPort() reports success as 0.
    return function.port->connectPort(pty->first(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500,
                                      true) == 0;
}

void TestUartMbFunction::ownsAPortWithoutParent()
{
    // Installed before the object is made, since the two messages counted below come from its
    // construction.
    TestSupport::MessageCapture capture;
    UartMbFunction function;
    QVERIFY(function.port);
    QCOMPARE(function.port->parent(), nullptr);
    // metaObject() is virtual, so the name is right only if the class declares its own Q_OBJECT;
    // otherwise the base class name would appear.
    QCOMPARE(QString(function.metaObject()->className()), QStringLiteral("UartMbFunction"));
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("UartMbFunction , ")), 1);
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("create UartMbFunction.")), 1);
}

void TestUartMbFunction::readsEveryBlockOfASwitchedModule()
{
    UartMbFunction function;
    ResultRecorder recorder(&function);
    QVERIFY(openLine(function));
    QCOMPARE(function.readDevCommData(kAllModules), 0);
    QCOMPARE(function.readUartConf(kAllModules), 0);
    QCOMPARE(function.readEthConf(kAllModules), 0);
    QCOMPARE(function.readCanConf(kAllModules), 0);
    QCOMPARE(function.readMqttConf(kAllModules), 0);
    // Five results answer eight requests: the MQTT block is read in four parts of 15 + 3 x 120
    // registers, since a Modbus read returns at most 125, and reported once.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 5, 10000);
    QCOMPARE(describe(module->requests()), QStringLiteral("3@a000x35 3@515x10 3@a100x27 3@a200x4 3@a300x15 "
                                                          "3@a400x120 3@a500x120 3@a600x120"));
    QCOMPARE(recorder.funcs(), QList<int>({VirMbFunction::R_DEV_COMM_DATA_A000_V1,
                                           VirMbFunction::R_UART_CONF_V1, VirMbFunction::R_ETH_CONF_V1,
                                           VirMbFunction::R_CAN_CONF_V1, VirMbFunction::R_MQTT_CONF_V1}));
    const QString moduleUid = module->requests().first().value(QStringLiteral("uid")).toString();
    const Result &dev = recorder.results.at(0);
    QCOMPARE(dev.err, 0);
    // The device data result carries the module's own uid, while the configuration reads below
    // carry the kAllModules they were asked with.
    QCOMPARE(dev.uid, moduleUid);
    QCOMPARE(dev.dev.layoutVer, quint16(1));
    QCOMPARE(uidWordsToString(dev.dev.uid0, dev.dev.uid1, dev.dev.uid2), moduleUid);
    for (int k = 1; k < 5; ++k) {
        QCOMPARE(recorder.results.at(k).err, 0);
        QCOMPARE(recorder.results.at(k).uid, kAllModules);
        QVERIFY(recorder.results.at(k).hasData);
    }
    QCOMPARE(recorder.results.at(1).uart.baud, 9600);
    QCOMPARE(int(recorder.results.at(1).uart.devAddr), 1);
    QCOMPARE(recorder.results.at(2).eth.ipAddr, 0x0A01A8C0u); // 192.168.1.10
    QCOMPARE(recorder.results.at(3).can.devAddr, quint16(1));
    QCOMPARE(recorder.results.at(3).can.baudKbps, quint16(250));
    const MQTT_CONF &mqtt = recorder.results.at(4).mqtt;
    QCOMPARE(mqtt.userName, QStringLiteral("zt-user"));
    QCOMPARE(mqtt.password, QStringLiteral("zt-pass"));
    QCOMPARE(mqtt.clientId, QStringLiteral("zt-") + moduleUid);
    QCOMPARE(mqtt.serverAddr, QStringLiteral("broker.local"));
    QCOMPARE(mqtt.serverPort, quint16(1883));
    QCOMPARE(mqtt.pubTopic, QStringLiteral("ZT"));
}

void TestUartMbFunction::writeIsFollowedByTheCommit_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("requests");
    QTest::addColumn<QList<int>>("funcs");
    QTest::addColumn<QString>("readBack");
    // The commit is one register, written with write multiple registers as
    // well: the module (strict here) takes no other write.
    const QString commit = QStringLiteral(" 16@51fx1");
    // The UART block covers 0x515 to 0x51E, ten registers, and the commit register 0x51F comes
    // directly after it.
    QTest::newRow("uart") << WriteUart << QStringLiteral("16@515x10") + commit
                          << QList<int>{VirMbFunction::W_UART_CONF_V1, VirMbFunction::W_DEV_CMD_V1}
                          << QStringLiteral("baud 19200 parity 2 protocol 1");
    QTest::newRow("eth") << WriteEth << QStringLiteral("16@a100x27") + commit
                         << QList<int>{VirMbFunction::W_ETH_CONF_V1, VirMbFunction::W_DEV_CMD_V1}
                         << QStringLiteral("ip 1e01a8c0 mask ffffff protocol 6");
    QTest::newRow("can") << WriteCan << QStringLiteral("16@a200x4") + commit
                         << QList<int>{VirMbFunction::W_CAN_CONF_V1, VirMbFunction::W_DEV_CMD_V1}
                         << QStringLiteral("address 9 kbps 500");
    // Four block writes share one commit and one write result, so the row lists five requests but
    // two result kinds.
    QTest::newRow("mqtt") << WriteMqtt
                          << QStringLiteral("16@a300x15 16@a400x120 16@a500x120 16@a600x120") + commit
                          << QList<int>{VirMbFunction::W_MQTT_CONF_V1, VirMbFunction::W_DEV_CMD_V1}
                          << QStringLiteral("type 1 key pk device dn secret ds server iot.example topic up");
}

// The module receives the encoded block(s), then the commit word; the read
// back shows the new settings.
void TestUartMbFunction::writeIsFollowedByTheCommit()
{
    QFETCH(Write, write);
    QFETCH(QString, requests);
    QFETCH(QList<int>, funcs);
    QFETCH(QString, readBack);
    UartMbFunction function;
    ResultRecorder recorder(&function);
    QVERIFY(openLine(function, {QStringLiteral("--strict")}));
    QVector<QVector<quint16>> blocks;
    const int accepted = writeThenReadBack(function, write, &blocks);
    QCOMPARE(accepted, 0);
    // One result each for the block write, the commit and the read-back.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 3, 10000);
    const QList<QJsonObject> received = module->requests();
    // Takes the block writes and the commit and leaves out the read-back behind them: 1 + 1
    // requests for UART, 4 + 1 for MQTT.
    QCOMPARE(describe(received.mid(0, blocks.size() + 1)), requests);
    for (int k = 0; k < blocks.size(); ++k) {
        QCOMPARE(jsonValues(received.at(k)), blocks.at(k));
    }
    QCOMPARE(jsonValues(received.at(blocks.size())), QVector<quint16>{COMMIT_CMD});
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 1);
    QCOMPARE(recorder.funcs().mid(0, 2), funcs);
    QCOMPARE(recorder.results.at(0).err, 0);
    QCOMPARE(recorder.results.at(0).uid, kAllModules);
    QCOMPARE(recorder.results.at(1).err, 0);
    QCOMPARE(recorder.results.at(1).command.dataUnit.values(), QVector<quint16>{COMMIT_CMD});
    QCOMPARE(recorder.results.at(2).err, 0);
    QCOMPARE(writtenFields(recorder.results.at(2)), readBack);
}

// A committed write survives the restart; the module comes back in its ASCII
// protocol, so the line is opened again the way the window opens it.
void TestUartMbFunction::restartKeepsTheCommittedSettings()
{
    UartMbFunction function;
    ResultRecorder recorder(&function);
    QVERIFY(openLine(function,
                     {QStringLiteral("--strict"), QStringLiteral("--restart-ms"), QStringLiteral("200")}));
    CAN_CONF can;
    can.devAddr = 7;
    can.baudKbps = 125;
    QCOMPARE(function.writeCanConf(can, kAllModules), 0);
    QCOMPARE(function.restartDev(kAllModules), 0);
    // writeCanConf() yields two results, block and commit, and restartDev() the third.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 3, 10000);
    QCOMPARE(recorder.funcs(), QList<int>({VirMbFunction::W_CAN_CONF_V1, VirMbFunction::W_DEV_CMD_V1,
                                           VirMbFunction::W_DEV_CMD_V1}));
    QCOMPARE(recorder.results.at(2).err, 0);
    QCOMPARE(recorder.results.at(2).command.dataUnit.values(), QVector<quint16>{RESTART_CMD});
    QCOMPARE(jsonValues(module->requests().last()), QVector<quint16>{RESTART_CMD});
    QCOMPARE(module->requests().last().value(QStringLiteral("start")).toInt(), 0x051F);
    // Commit and restart go to the same register 0x51F and differ in the word written.
    QCOMPARE(describe(module->requests()), QStringLiteral("16@a200x4 16@51fx1 16@51fx1"));
    QCOMPARE(module->events(QStringLiteral("restart")).size(), 1);
    // Waits for the module to be back, because a mode switch sent during the restart could be
    // lost.
    QVERIFY(module->waitFor([this](const QList<QJsonObject> &) {
        return !module->events(QStringLiteral("restarted")).isEmpty();
    }));
    // The mode switch goes through the same end of the pair, so the port gives it up first.
    function.port->closePort();
    QVERIFY(reopenLine(function));
    QCOMPARE(function.readCanConf(kAllModules), 0);
    // The recorder keeps the three earlier results, so the read-back is the fourth.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 4, 10000);
    QCOMPARE(recorder.results.at(3).err, 0);
    QCOMPARE(recorder.results.at(3).can.devAddr, quint16(7));
    QCOMPARE(recorder.results.at(3).can.baudKbps, quint16(125));
}

void TestUartMbFunction::failuresArriveAsTypedResults_data()
{
    QTest::addColumn<QStringList>("moduleOptions");
    QTest::addColumn<int>("err");
    // The module must still journal the mode switch with this option, or openLine() would fail; it
    // is the read that gets no answer.
    QTest::newRow("silent module") << QStringList{QStringLiteral("--silent")}
                                   << int(QModbusDevice::TimeoutError);
    QTest::newRow("exception") << QStringList{QStringLiteral("--exception-block"), QStringLiteral("uart")}
                               << int(QModbusDevice::ProtocolError);
}

void TestUartMbFunction::failuresArriveAsTypedResults()
{
    QFETCH(QStringList, moduleOptions);
    QFETCH(int, err);
    UartMbFunction function;
    ResultRecorder recorder(&function);
    QVERIFY(openLine(function, moduleOptions));
    // Returns 0 although the read is bound to fail: the call reports that the request was taken,
    // and the error comes with the result.
    QCOMPARE(function.readUartConf(kAllModules), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
    QCOMPARE(recorder.results.first().err, err);
    QCOMPARE(int(recorder.results.first().func), int(VirMbFunction::R_UART_CONF_V1));
    QVERIFY(!recorder.results.first().hasData);
    QCOMPARE(recorder.results.first().uid, kAllModules);
}

void TestUartMbFunction::everyWriteCommitsThroughTheVirtualCall()
{
    OwnCommit function;
    ResultRecorder recorder(&function);
    QVERIFY(openLine(function));
    CAN_CONF can;
    QCOMPARE(function.writeCanConf(can, kAllModules), 42);
    QCOMPARE(function.writeUartConf(UART_CONF(), kAllModules), 42);
    QCOMPARE(function.commits, 2);
    // Two results, one per block write; with the real commit there would be four.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 2, 10000);
    QCOMPARE(describe(module->requests()), QStringLiteral("16@a200x4 16@515x10"));
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 0);
}

QTEST_GUILESS_MAIN(TestUartMbFunction)
#include "tst_uartmbfunction.moc"
