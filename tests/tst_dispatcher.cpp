/*
 * Feeds hand-made Modbus exchanges into a VirMbFunction through a fake port and checks which
 * decoded results come out, without any device or bus. A test builds a record with finished(),
 * deliver() emits it from the port, the function's slot sorts it by direction, start address and
 * register count, and the lambda set up in init() appends a copy of each emitted result to a list.
 * Emission and handling happen in one thread, so the list is up to date when deliver() returns.
 * MQTT settings span four blocks that must arrive with the first block ahead of the texts; the
 * function keeps them per module uid between exchanges, while the other blocks stand alone.
 */
#include "journalvalues.h"
#include "prj/document/moduleconfig.h"
#include "prj/modbus/virmbfunction.h"
#include "resultrecorder.h"
#include "testconstants.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// A port that hands out whatever finished exchange the test chooses.
class ScriptedPort : public VirModbusPort
{
    Q_OBJECT
public:
    // The signal is declared in the base class; emitting it here runs the connected slot before
    // finish() returns.
    void finish(const MB_DATA &record, const QString &uid) { emit mbRwFinish_sig(record, uid); }
};

// Wired to its port the way the transport-bound device functions are.
class PortDrivenFunction : public VirMbFunction
{
    Q_OBJECT
public:
    PortDrivenFunction()
    {
        // The string form of connect checks the signature at run time, so a renamed slot or
        // changed argument list still compiles and shows up only as a warning and tests without
        // results. The constructor body runs after port has been built, so the sender exists by
        // then.
        connect(&port, SIGNAL(mbRwFinish_sig(MB_DATA, QString)), this,
                SLOT(slotMbOriRwFinishCb(MB_DATA, QString)));
    }
    ScriptedPort port;
};

// Builds an exchange as the port would hand it back, with rw 0 for a write and 1 for a read. The
// register count goes into dataUnit and the values read go into readValues, and the two are not
// tied together: count 10 with three values is how a short answer is made.
MB_DATA finished(int rw, int start, int count, int err = 0, const QVector<quint16> &values = {})
{
    MB_DATA record;
    record.rw = rw;
    record.err = err;
    record.devId = 1;
    record.readValues = values;
    record.dataUnit = QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, static_cast<quint16>(count));
    return record;
}

// A settings block is decoded only when its first register is 1. The count must be at least 1, as
// that register is written without a check.
QVector<quint16> validBlock(int count)
{
    QVector<quint16> values(count, 0);
    values[0] = 1;
    return values;
}

// Register 0 stays 0 here, yet these blocks are decoded: the device information is judged by the
// signature in register 1 and the layout in register 10, not by the flag that validBlock() sets.
QVector<quint16> devInfoBlock(quint16 signature, quint16 layout)
{
    QVector<quint16> values(35, 0);
    values[1] = signature;
    // Two characters a register, high byte first. Register 5 holds the last "0" and the zero that
    // ends the name.
    values[2] = 0x5A54; // "ZT-6000"
    values[3] = 0x2D36;
    values[4] = 0x3030;
    values[5] = 0x3000;
    values[10] = layout;
    // 32-bit fields take the high word first, so these two registers give the mask 0x00000081.
    values[16] = 0x0000;
    values[17] = 0x0081;
    const quint16 uid[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005};
    for (int k = 0; k < 6; ++k) {
        values[26 + k] = uid[k];
    }
    // The three registers joined in order form the 48-bit value 0x001122334455.
    values[32] = 0x0011;
    values[33] = 0x2233;
    values[34] = 0x4455;
    return values;
}

// Joins the results in order of arrival as "err/func", so "-1/8;0/8" is a failure followed by a
// success, both of kind 8. An empty string means that nothing was emitted, which lets one
// comparison check number, order, error and kind.
QString describe(const QList<Result> &results)
{
    QStringList parts;
    for (const Result &r : results) {
        parts << QStringLiteral("%1/%2").arg(r.err).arg(int(r.func));
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace

// Qt Test runs the private slots in the order declared here, calling init() before each test and
// before each row of a test with data. A slot whose name ends in _data supplies the rows for the
// slot of the same name without that ending.
class TestDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dropsMqttTextsBeforeAnyFirstBlock();
    void keepsInterleavedMqttReadsOfModulesApart();
    void routesFinishedWrites_data();
    void routesFinishedWrites();
    void routesFinishedReads_data();
    void routesFinishedReads();
    void decodesUartBlockMasks();
    void uartRoundTripCountsStopBits();
    void uartResultPointsAtOwnRecord();
    void decodesEthernetAndCanBlocks();
    void devInfoResults_data();
    void devInfoResults();
    void devInfoDecodesEveryField();
    void assemblesMqttAcrossFourBlocks_data();
    void assemblesMqttAcrossFourBlocks();
    void mqttTextsWriteBackTheBytesRead_data();
    void mqttTextsWriteBackTheBytesRead();
    void bytesAfterTheFirstZeroAreNoText();
    void modelKeepsEveryByte();
    void failedFirstMqttBlockReportsAtOnce();
    void commandWriteHandsOutTheRecord();
    void unknownDirectionIsOnlyLogged();
    void theOldestMqttRecordGivesWay();
    void floodOfFirstMqttBlocksKeepsMemoryBounded();

private:
    // The port knows the uid apart from the record, so a test passes one only when it needs more
    // than one module or an unused one.
    void deliver(const MB_DATA &record, const QString &uid = kModuleUid);

    // Borrowed from owner and replaced by the next init(); it must not be kept across tests.
    PortDrivenFunction *function = nullptr;
    QList<Result> results;
    QScopedPointer<PortDrivenFunction> owner;
};

void TestDispatcher::init()
{
    // Deleting the previous function also drops its connection, so the lambda is connected once
    // per test and a result is not recorded twice.
    owner.reset(new PortDrivenFunction);
    function = owner.data();
    results.clear();
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this,
            [this](int err, VirMbFunction::EFUNC func, void *pData, QString uid) {
                // The pointer leads to a record that the function reuses for later exchanges, so
                // the contents are copied while the signal is being handled.
                results.append(copyResult(err, func, pData, uid));
            });
}

void TestDispatcher::deliver(const MB_DATA &record, const QString &uid)
{
    function->port.finish(record, uid);
}

void TestDispatcher::dropsMqttTextsBeforeAnyFirstBlock()
{
    // This uid appears in no first block here, so the function has no record to put the texts in.
    // Even the failed third block then goes unreported, unlike in
    // failedFirstMqttBlockReportsAtOnce().
    const QString fresh = QStringLiteral("00000000000000000000abcd");
    deliver(finished(1, 0xA400, 120, 0, textRegisters("u", "p")), fresh);
    deliver(finished(1, 0xA500, 120, 5), fresh);
    deliver(finished(1, 0xA600, 120, 0, textRegisters("t", "s")), fresh);
    QCOMPARE(describe(results), QString());
}

void TestDispatcher::keepsInterleavedMqttReadsOfModulesApart()
{
    // Two modules on one segment answer their reads at the same time.
    const QString first = QStringLiteral("000000000000000000000001");
    const QString second = QStringLiteral("000000000000000000000002");
    QVector<quint16> generic = validBlock(15);
    QVector<quint16> aliyun = validBlock(15);
    // The low byte of register 2 selects the type: 0 for the generic broker, 1 for Aliyun. The
    // same text registers then end up in different fields, which makes a mix-up between the two
    // modules visible.
    aliyun[2] = 1;
    deliver(finished(1, 0xA300, 15, 0, generic), first);
    deliver(finished(1, 0xA300, 15, 0, aliyun), second);
    deliver(finished(1, 0xA400, 120, 0, textRegisters("user-1", "pass-1")), first);
    deliver(finished(1, 0xA400, 120, 0, textRegisters("key-2", "name-2")), second);
    deliver(finished(1, 0xA500, 120, 0, textRegisters("client-1", "host-1")), first);
    deliver(finished(1, 0xA500, 120, 0, textRegisters("secret-2", "host-2")), second);
    // The second module gets its last block first, so its result is expected ahead of the first
    // module's although its read began later.
    deliver(finished(1, 0xA600, 120, 0, textRegisters("pub-2", "sub-2")), second);
    deliver(finished(1, 0xA600, 120, 0, textRegisters("pub-1", "sub-1")), first);
    QCOMPARE(describe(results), QStringLiteral("0/2;0/2"));
    QCOMPARE(results[0].uid, second);
    QCOMPARE(results[0].mqtt.mqttType, 1);
    QCOMPARE(results[0].mqtt.productKey, QStringLiteral("key-2"));
    QCOMPARE(results[0].mqtt.deviceSecret, QStringLiteral("secret-2"));
    QCOMPARE(results[0].mqtt.password, QString());
    QCOMPARE(results[0].mqtt.serverAddr, QStringLiteral("host-2"));
    QCOMPARE(results[0].mqtt.pubTopic, QStringLiteral("pub-2"));
    QCOMPARE(results[1].uid, first);
    QCOMPARE(results[1].mqtt.mqttType, 0);
    QCOMPARE(results[1].mqtt.userName, QStringLiteral("user-1"));
    QCOMPARE(results[1].mqtt.password, QStringLiteral("pass-1"));
    QCOMPARE(results[1].mqtt.productKey, QString());
    QCOMPARE(results[1].mqtt.serverAddr, QStringLiteral("host-1"));
    QCOMPARE(results[1].mqtt.subTopic, QStringLiteral("sub-1"));
}

// The expected text is empty in two different cases: a known address with a wrong count is dropped
// quietly, while an unknown address also logs a warning.
void TestDispatcher::routesFinishedWrites_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("unknownAddress");
    QTest::newRow("uart") << 0x0515 << 10 << 0 << "0/4" << false;
    QTest::newRow("uart failed") << 0x0515 << 10 << 5 << "5/4" << false;
    QTest::newRow("uart wrong count") << 0x0515 << 9 << 0 << "" << false;
    QTest::newRow("ethernet") << 0xA100 << 27 << 0 << "0/5" << false;
    QTest::newRow("can") << 0xA200 << 4 << 2 << "2/7" << false;
    // A written MQTT configuration is reported once, by its fourth block. The first three stay
    // silent even when they fail, as the row with error 6 shows, and the fourth is reported
    // whatever its count.
    QTest::newRow("mqtt 1") << 0xA300 << 15 << 0 << "" << false;
    QTest::newRow("mqtt 2") << 0xA400 << 120 << 0 << "" << false;
    QTest::newRow("mqtt 3") << 0xA500 << 120 << 6 << "" << false;
    QTest::newRow("mqtt 4 any count") << 0xA600 << 7 << 0 << "0/6" << false;
    QTest::newRow("command") << 0x051F << 1 << 0 << "0/9" << false;
    QTest::newRow("command wrong count") << 0x051F << 2 << 0 << "" << false;
    // The device information block is known for reads only, so a write to its address counts as
    // unknown.
    QTest::newRow("device information") << 0xA000 << 35 << 0 << "" << true;
    QTest::newRow("unknown") << 0x0514 << 10 << 0 << "" << true;
}

void TestDispatcher::routesFinishedWrites()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, err);
    QFETCH(QString, expected);
    QFETCH(bool, unknownAddress);
    TestSupport::MessageCapture capture;
    deliver(finished(0, start, count, err));
    QCOMPARE(describe(results), expected);
    for (const Result &r : results) {
        QCOMPARE(r.uid, kModuleUid);
    }
    // The message holds the address in decimal, which is what arg(start) produces: 0x0514 is
    // looked for as 1300.
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("unknow mb addr. %1").arg(start)),
             unknownAddress ? 1 : 0);
}

void TestDispatcher::routesFinishedReads_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("err");
    QTest::addColumn<QVector<quint16>>("values");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("unknownAddress");
    QTest::newRow("uart") << 0x0515 << 10 << 0 << validBlock(10) << "0/0" << false;
    // A failed read is reported although it has no values, because the error is handled before the
    // contents matter. The count must still fit: the row with count 11 and error 5 yields nothing.
    QTest::newRow("uart failed") << 0x0515 << 10 << 5 << QVector<quint16>{} << "5/0" << false;
    QTest::newRow("uart not valid") << 0x0515 << 10 << 0 << QVector<quint16>(10, 0) << "" << false;
    // The flag is 1 and the requested count is right, but only three of ten registers came back,
    // so nothing may be decoded.
    QTest::newRow("uart short values") << 0x0515 << 10 << 0 << QVector<quint16>{1, 1, 1} << "" << false;
    QTest::newRow("uart no values") << 0x0515 << 10 << 0 << QVector<quint16>{} << "" << false;
    QTest::newRow("uart wrong count") << 0x0515 << 11 << 5 << QVector<quint16>{} << "" << false;
    QTest::newRow("ethernet") << 0xA100 << 27 << 0 << validBlock(27) << "0/1" << false;
    QTest::newRow("ethernet failed") << 0xA100 << 27 << 1 << QVector<quint16>{} << "1/1" << false;
    QTest::newRow("ethernet short") << 0xA100 << 27 << 0 << validBlock(26) << "" << false;
    QTest::newRow("can") << 0xA200 << 4 << 0 << validBlock(4) << "0/3" << false;
    // The flag has to be 1, not merely different from zero.
    QTest::newRow("can not valid") << 0xA200 << 4 << 0 << QVector<quint16>{2, 1, 1, 1} << "" << false;
    QTest::newRow("device information failed") << 0xA000 << 35 << 7 << QVector<quint16>{} << "7/8" << false;
    QTest::newRow("device information short")
        << 0xA000 << 35 << 0 << devInfoBlock(0x5956, 1).mid(0, 34) << "" << false;
    QTest::newRow("unknown") << 0x0514 << 10 << 0 << validBlock(10) << "" << true;
    // The command register is the reverse of the device information: known for writes, unknown for
    // reads.
    QTest::newRow("command register") << 0x051F << 1 << 0 << QVector<quint16>{1} << "" << true;
}

void TestDispatcher::routesFinishedReads()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, err);
    QFETCH(QVector<quint16>, values);
    QFETCH(QString, expected);
    QFETCH(bool, unknownAddress);
    TestSupport::MessageCapture capture;
    deliver(finished(1, start, count, err, values));
    QCOMPARE(describe(results), expected);
    for (const Result &r : results) {
        QCOMPARE(r.uid, kModuleUid);
        // A success must hand out a record and a failure must hand out a null pointer, so
        // receivers have to look at the error before they use the data.
        QCOMPARE(r.pointer != nullptr, r.err == 0);
    }
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("unknow mb addr. %1").arg(start)),
             unknownAddress ? 1 : 0);
}

void TestDispatcher::decodesUartBlockMasks()
{
    // The values carry surplus bits to show what is masked off: 9 is read as protocol 1, 0x1234 as
    // address 0x34 and 7 as auto-send 3. The baud rate travels in hundreds, so 1152 becomes
    // 115200, and 65535 must not turn negative.
    deliver(finished(1, 0x0515, 10, 0, {1, 9, 0x1234, 2, 3, 1152, 7, 65535, 0, 0}));
    QCOMPARE(results.size(), 1);
    const UART_CONF &conf = results[0].uart;
    QCOMPARE(int(conf.protocol), 1);
    QCOMPARE(int(conf.devAddr), 0x34);
    QCOMPARE(int(conf.stopBits), 2);
    QCOMPARE(int(conf.parity), 3);
    QCOMPARE(conf.baud, 115200);
    QCOMPARE(int(conf.asciiAutoSend), 3);
    QCOMPARE(conf.asciiAutoSendMs, 65535);
}

void TestDispatcher::uartRoundTripCountsStopBits()
{
    UART_CONF conf;
    conf.baud = 9600;
    conf.devAddr = 1;
    conf.stopBits = 0;
    conf.parity = 2;
    conf.protocol = 1;
    conf.asciiAutoSend = 0;
    conf.asciiAutoSendMs = 500;
    // The registers produced for writing are fed back as a read. They decode only if the
    // conversion also sets the valid flag and yields ten registers.
    deliver(finished(1, 0x0515, 10, 0, function->uartConfToRegs(conf)));
    QCOMPARE(results.size(), 1);
    const UART_CONF &back = results[0].uart;
    QCOMPARE(back.baud, 9600);
    QCOMPARE(int(back.stopBits), 1); // the count, where the written record held the switch 0
    QCOMPARE(int(back.devAddr), 1);
    QCOMPARE(int(back.parity), 2);
    QCOMPARE(int(back.protocol), 1);
    QCOMPARE(int(back.asciiAutoSend), 0);
    QCOMPARE(back.asciiAutoSendMs, 500);
}

void TestDispatcher::uartResultPointsAtOwnRecord()
{
    deliver(finished(1, 0x0515, 10, 0, {1, 0, 1, 1, 0, 96, 0, 0, 0, 0}));
    deliver(finished(1, 0x0515, 10, 0, {1, 0, 2, 1, 0, 1152, 0, 0, 0, 0}));
    QCOMPARE(results.size(), 2);
    // Both results point at the function's single UART record, so the second read overwrites what
    // the first pointer shows. The first result still has 9600 only because the recorder copied
    // it.
    QCOMPARE(results[0].pointer, static_cast<void *>(&function->decodedUartConf));
    QCOMPARE(results[1].pointer, results[0].pointer);
    QCOMPARE(function->decodedUartConf.baud, 115200);
    QCOMPARE(results[0].uart.baud, 9600);
}

void TestDispatcher::decodesEthernetAndCanBlocks()
{
    QVector<quint16> eth = validBlock(27);
    eth[1] = 3;
    eth[2] = 7;
    // An address takes two registers, high word first: 0x1E01 and 0xA8C0 become 0x1E01A8C0. The
    // first octet of the dotted form is therefore the lowest byte, here 0xC0.
    eth[3] = 0x1E01;
    eth[4] = 0xA8C0;
    eth[5] = 0x00FF;
    eth[6] = 0xFFFF;
    eth[7] = 0x0101;
    eth[8] = 0xA8C0;
    eth[9] = 0x0808;
    eth[10] = 0x0808;
    eth[11] = 0x0404;
    eth[12] = 0x0808;
    // Registers 13 and 14 hold the address currently in use, kept apart from the configured one in
    // registers 3 and 4.
    eth[13] = 0x2A01;
    eth[14] = 0xA8C0;
    eth[20] = 0xFFFF; // not examined
    deliver(finished(1, 0xA100, 27, 0, eth));
    deliver(finished(1, 0xA200, 4, 0, {1, 5, 0x21, 250}));
    QCOMPARE(describe(results), QStringLiteral("0/1;0/3"));
    const ETH_CONF &e = results[0].eth;
    QCOMPARE(int(e.ethProtocol), 6);
    QCOMPARE(int(e.dhcp), 1);
    QCOMPARE(e.ipAddr, 0x1E01A8C0u);
    QCOMPARE(e.netMask, 0x00FFFFFFu);
    QCOMPARE(e.gateway, 0x0101A8C0u);
    QCOMPARE(e.dns1, 0x08080808u);
    QCOMPARE(e.dns2, 0x04040808u);
    QCOMPARE(e.curIpAddr, 0x2A01A8C0u);
    const CAN_CONF &c = results[1].can;
    QCOMPARE(int(c.protocol), 5);
    QCOMPARE(int(c.devAddr), 0x21);
    QCOMPARE(int(c.baudKbps), 250);
}

// The two checks act separately. A wrong signature emits error -1 but does not stop the decoding,
// and layout 1 alone brings the success, so one exchange can give two results. Layout 2 with a
// good signature gives none.
void TestDispatcher::devInfoResults_data()
{
    QTest::addColumn<int>("signature");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("expected");
    QTest::newRow("good") << 0x5956 << 1 << "0/8";
    QTest::newRow("wrong signature, layout 1") << 0x5957 << 1 << "-1/8;0/8";
    QTest::newRow("wrong signature, layout 0") << 0x0000 << 0 << "-1/8";
    QTest::newRow("good signature, layout 2") << 0x5956 << 2 << "";
}

void TestDispatcher::devInfoResults()
{
    QFETCH(int, signature);
    QFETCH(int, layout);
    QFETCH(QString, expected);
    deliver(finished(1, 0xA000, 35, 0,
                     devInfoBlock(static_cast<quint16>(signature), static_cast<quint16>(layout))));
    QCOMPARE(describe(results), expected);
    for (const Result &r : results) {
        // The failure carries the exchange's uid, the success the module's own.
        QCOMPARE(r.uid, r.err == 0 ? QStringLiteral("000000010002000300040005") : kModuleUid);
    }
}

void TestDispatcher::devInfoDecodesEveryField()
{
    QVector<quint16> values = devInfoBlock(0x5956, 1);
    // Nearly all bytes differ from one another, so a swapped word, a swapped byte or a register
    // taken from the neighbouring field changes an expected value.
    values[11] = 0x0102;
    values[12] = 0x0304;
    values[13] = 0x0506;
    values[14] = 0x0708;
    values[15] = 0x090A;
    values[18] = 0x1112;
    values[19] = 0x1314;
    values[20] = 0x1516;
    values[21] = 0x1718;
    values[24] = 0x191A;
    values[25] = 0x1B1C;
    deliver(finished(1, 0xA000, 35, 0, values));
    QCOMPARE(results.size(), 1);
    const DEV_COMM_DATA_A000 &dev = results[0].dev;
    // The length is given explicitly so that the zeros after the name are compared too: 7
    // characters and 9 zeros fill the 16 bytes of registers 2 to 9.
    QCOMPARE(QByteArray(dev.model, 16), QByteArray("ZT-6000\0\0\0\0\0\0\0\0\0", 16));
    QCOMPARE(int(dev.layoutVer), 1);
    QCOMPARE(dev.info11, 0x01020304u);
    QCOMPARE(int(dev.info13), 0x0506);
    QCOMPARE(dev.info14, 0x0708090Au);
    QCOMPARE(dev.interfaceMask, 0x81u);
    QCOMPARE(dev.info18, 0x11121314u);
    QCOMPARE(int(dev.info20), 0x1516);
    QCOMPARE(int(dev.info21), 0x1718);
    QCOMPARE(dev.info24, 0x191A1B1Cu);
    QCOMPARE(dev.uid0, 0x00000001u);
    QCOMPARE(dev.uid1, 0x00020003u);
    QCOMPARE(dev.uid2, 0x00040005u);
    QCOMPARE(dev.mac, Q_UINT64_C(0x001122334455));
}

void TestDispatcher::assemblesMqttAcrossFourBlocks_data()
{
    QTest::addColumn<int>("mqttType");
    QTest::newRow("generic broker") << 0;
    QTest::newRow("aliyun") << 1;
    QTest::newRow("unknown type") << 9;
}

void TestDispatcher::assemblesMqttAcrossFourBlocks()
{
    QFETCH(int, mqttType);
    QVector<quint16> first = validBlock(15);
    first[1] = 1;
    // One register carries two settings: the high byte is the publish mode, here 2, and the low
    // byte the type.
    first[2] = static_cast<quint16>(0x0200 | mqttType);
    // Registers 3 and 4 form the bits of an IEEE 754 single, high word first; 0x3DCCCCCD is the
    // float nearest to 0.1.
    first[3] = 0x3DCC;
    first[4] = 0xCCCD;
    first[5] = 8883;
    TestSupport::MessageCapture capture;
    deliver(finished(1, 0xA300, 15, 0, first));
    deliver(finished(1, 0xA400, 120, 0, textRegisters("user", "secret-pass")));
    deliver(finished(1, 0xA500, 120, 0, textRegisters("client", "broker.local")));
    // Three good blocks must not report yet; only the fourth completes the record.
    QCOMPARE(describe(results), QString());
    deliver(finished(1, 0xA600, 120, 0, textRegisters("up/\xE4\xB8\xAD", "down")));
    QCOMPARE(describe(results), QStringLiteral("0/2"));
    QVERIFY(capture.count(QtDebugMsg, QStringLiteral("emit sigMbRwAnalysisFinish 2 600")) == 1);

    const MQTT_CONF &m = results[0].mqtt;
    QCOMPARE(m.enable, true);
    QCOMPARE(m.pubMode, 2);
    QCOMPARE(m.mqttType, mqttType);
    QCOMPARE(m.intervalSec, 0.1f);
    QCOMPARE(int(m.serverPort), 8883);
    // A character a byte: the three bytes of a UTF-8 character stay three.
    QCOMPARE(m.pubTopic, QString::fromLatin1("up/\xE4\xB8\xAD"));
    QCOMPARE(m.subTopic, QStringLiteral("down"));
    const bool generic = mqttType == 0;
    const bool aliyun = mqttType == 1;
    QCOMPARE(m.userName, generic ? QStringLiteral("user") : QString());
    QCOMPARE(m.password, generic ? QStringLiteral("secret-pass") : QString());
    QCOMPARE(m.clientId, generic ? QStringLiteral("client") : QString());
    QCOMPARE(m.productKey, aliyun ? QStringLiteral("user") : QString());
    QCOMPARE(m.deviceName, aliyun ? QStringLiteral("secret-pass") : QString());
    QCOMPARE(m.deviceSecret, aliyun ? QStringLiteral("client") : QString());
    // With an unknown type the texts of the second and third block, the server address among them,
    // are left empty. The topics in the fourth block do not depend on the type and are filled in
    // all three rows.
    QCOMPARE(m.serverAddr, generic || aliyun ? QStringLiteral("broker.local") : QString());

    // The record stays readable after the result and is refilled by a later
    // read of the text blocks without a new first block.
    void *record = results[0].pointer;
    deliver(finished(1, 0xA300, 15, 0, QVector<quint16>(15, 0))); // not valid: ignored
    deliver(finished(1, 0xA600, 120, 0, textRegisters("again", "")));
    QCOMPARE(describe(results), QStringLiteral("0/2;0/2"));
    QCOMPARE(results[1].pointer, record);
    QCOMPARE(results[1].mqtt.pubTopic, QStringLiteral("again"));
    QCOMPARE(results[1].mqtt.subTopic, QString());
}

// Bytes a run of length count, from first on, wrapping past 0xFF to 0x01.
QByteArray byteRun(int first, int count)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k) {
        // Zero is left out because it would end the text. Shifting by one around the modulo does
        // that: from 0xF8, step 7 gives 254 % 255 + 1 = 0xFF and step 8 gives 255 % 255 + 1 =
        // 0x01.
        bytes.append(static_cast<char>((first - 1 + k) % 0xFF + 1));
    }
    return bytes;
}

void TestDispatcher::mqttTextsWriteBackTheBytesRead_data()
{
    QTest::addColumn<int>("mqttType");
    QTest::addColumn<QVector<QVector<quint16>>>("textBlocks");
    // The runs cover 0x80 to 0xF7 and 0xF8 to 0xFF followed by 0x01 to 0x6F; the run in topics
    // from 0x20 to 0x97 supplies the rest, so each non-zero byte value occurs. A run of 120 bytes
    // fills half of a 120-register block and leaves no room for a closing zero, while 119 leaves
    // exactly one.
    const QVector<quint16> high = textRegisters(byteRun(0x80, 120), byteRun(0xF8, 119));
    const QVector<quint16> mixed = textRegisters("p\xE4ss\xFF\x80w", "\x01\x1F\x7F\x9F\xA0\xC3\xA9");
    const QVector<quint16> topics = textRegisters("up/\xB0\xE9", byteRun(0x20, 120));
    QTest::newRow("generic broker") << 0 << QVector<QVector<quint16>>{high, mixed, topics};
    QTest::newRow("aliyun") << 1 << QVector<QVector<quint16>>{mixed, high, topics};
}

// Every byte a module can hold in a text comes back from a read and goes out
// again unchanged when the record is written.
void TestDispatcher::mqttTextsWriteBackTheBytesRead()
{
    QFETCH(int, mqttType);
    QFETCH(QVector<QVector<quint16>>, textBlocks);
    QVector<quint16> first = validBlock(15);
    first[2] = static_cast<quint16>(mqttType);
    // With register 4 left at zero the bits are 0x42700000, an interval of 60 seconds. It converts
    // exactly, so the written block can be compared bit for bit.
    first[3] = 0x4270;
    first[5] = 1883;
    deliver(finished(1, 0xA300, 15, 0, first));
    deliver(finished(1, 0xA400, 120, 0, textBlocks[0]));
    deliver(finished(1, 0xA500, 120, 0, textBlocks[1]));
    deliver(finished(1, 0xA600, 120, 0, textBlocks[2]));
    QCOMPARE(describe(results), QStringLiteral("0/2"));

    // The conversion returns the four blocks in address order, 0xA300 to 0xA600, matching the
    // order of the reads above.
    const QVector<QVector<quint16>> written = function->mqttConfToRegs(results[0].mqtt);
    QCOMPARE(written[0], first);
    QCOMPARE(written[1], textBlocks[0]);
    QCOMPARE(written[2], textBlocks[1]);
    QCOMPARE(written[3], textBlocks[2]);
}

// The module ends a text at its first zero byte; what an older, longer text
// left behind it is not read, and a write pads the field with zeros again.
void TestDispatcher::bytesAfterTheFirstZeroAreNoText()
{
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // "c" would become part of \xE9.
    const char leftBehindBytes[] = "pw\0ld-s\xE9"
                                   "cret";
    // The size is passed because a plain C string would stop at the embedded zero and lose the
    // bytes this test is about. The subtraction leaves out the literal's own terminator.
    const QByteArray leftBehind(leftBehindBytes, sizeof leftBehindBytes - 1);
    deliver(finished(1, 0xA300, 15, 0, validBlock(15)));
    deliver(finished(1, 0xA400, 120, 0, textRegisters("user", leftBehind)));
    // A zero in first place makes the text empty, whatever follows it.
    deliver(finished(1, 0xA500, 120, 0, textRegisters(QByteArray("\0id", 3), "host")));
    deliver(finished(1, 0xA600, 120, 0, textRegisters("up", "down")));
    QCOMPARE(describe(results), QStringLiteral("0/2"));
    QCOMPARE(results[0].mqtt.password, QStringLiteral("pw"));
    QCOMPARE(results[0].mqtt.clientId, QString());
    const QVector<QVector<quint16>> written = function->mqttConfToRegs(results[0].mqtt);
    QCOMPARE(written[1], textRegisters("user", "pw"));
    QCOMPARE(written[2], textRegisters("", "host"));
}

void TestDispatcher::modelKeepsEveryByte()
{
    QVector<quint16> values = devInfoBlock(0x5956, 1);
    values[2] = 0x5AC4; // "Z\xC4"
    values[3] = 0xFF80;
    values[4] = 0x2D00; // "-", then the zero that ends the name
    values[5] = 0x4142; // after the zero: not part of the name
    deliver(finished(1, 0xA000, 35, 0, values));
    QCOMPARE(describe(results), QStringLiteral("0/8"));
    // The name is taken as Latin-1, one character a byte, so the bytes 0x5A, 0xC4, 0xFF, 0x80 and
    // 0x2D give five characters even though they are not valid UTF-8.
    QCOMPARE(ModuleConfig::deviceFrom(results[0].dev).model, QString::fromLatin1("Z\xC4\xFF\x80-"));
}

void TestDispatcher::failedFirstMqttBlockReportsAtOnce()
{
    deliver(finished(1, 0xA300, 15, 5));
    QCOMPARE(describe(results), QStringLiteral("5/2"));
    QCOMPARE(results[0].pointer, nullptr);
    // A failed text block is reported at once as well, without waiting for the fourth block.
    deliver(finished(1, 0xA500, 120, 6));
    QCOMPARE(describe(results), QStringLiteral("5/2;6/2"));
}

void TestDispatcher::commandWriteHandsOutTheRecord()
{
    MB_DATA restart = finished(0, 0x051F, 1, 0);
    // finished() leaves the data unit full of zeros, so the command has to be set here. Restart
    // and commit share address and result kind, and only this value tells the receiver which one
    // was carried out.
    restart.dataUnit.setValues({RESTART_CMD});
    deliver(restart);
    MB_DATA commit = finished(0, 0x051F, 1, 2);
    commit.dataUnit.setValues({COMMIT_CMD});
    deliver(commit);
    QCOMPARE(describe(results), QStringLiteral("0/9;2/9"));
    QCOMPARE(results[0].command.dataUnit.value(0), RESTART_CMD);
    QCOMPARE(results[1].command.dataUnit.value(0), COMMIT_CMD);
    // A failed command still hands out its record, with the error in it, so the receiver can tell
    // which command failed.
    QCOMPARE(results[1].command.err, 2);
}

void TestDispatcher::unknownDirectionIsOnlyLogged()
{
    TestSupport::MessageCapture capture;
    // Address, count and contents would make a good UART read; only direction 2 is wrong. The
    // arrival is logged, with 0x0515 shown as 1301, and nothing with "dealMb" may follow it.
    deliver(finished(2, 0x0515, 10, 0, validBlock(10)));
    QCOMPARE(describe(results), QString());
    QVERIFY(capture.contains(QStringLiteral("mbFinishCb err:0 devId1 rw2 startAddr1301 regcnt10")));
    QVERIFY(!capture.contains(QStringLiteral("dealMb")));
}

QString moduleUid(int index)
{
    // 24 hex digits padded with zeros, the same form as a real uid, and distinct for each index.
    return QStringLiteral("%1").arg(index, 24, 16, QLatin1Char('0'));
}

// One record more than the cap: the first module's record is gone, the
// second one's is still there.
void TestDispatcher::theOldestMqttRecordGivesWay()
{
    // Starting without records makes the loop below account for the whole number held, so exactly
    // one record has to give way.
    VirMbFunction::forgetModules();
    // Silences the info and debug messages of the category named log, as the loop would otherwise
    // write them for each block. Warnings still come through.
    QLoggingCategory::setFilterRules(QStringLiteral("log.info=false\nlog.debug=false"));
    // The bound is included on purpose: indices 0 to the cap make one record too many.
    for (int k = 0; k <= VirMbFunction::kMaxMqttRecords; ++k) {
        deliver(finished(1, 0xA300, 15, 0, validBlock(15)), moduleUid(k));
    }
    // Module 0 has lost its record, so its text block is dropped like one that had no first block.
    // Only module 1 may answer.
    deliver(finished(1, 0xA600, 120, 0, textRegisters("pub-0", "sub-0")), moduleUid(0));
    deliver(finished(1, 0xA600, 120, 0, textRegisters("pub-1", "sub-1")), moduleUid(1));
    QCOMPARE(describe(results), QStringLiteral("0/2"));
    QCOMPARE(results[0].uid, moduleUid(1));
    QCOMPARE(results[0].mqtt.pubTopic, QStringLiteral("pub-1"));
    QLoggingCategory::setFilterRules(QString());
}

void TestDispatcher::floodOfFirstMqttBlocksKeepsMemoryBounded()
{
    QLoggingCategory::setFilterRules(QStringLiteral("log.info=false\nlog.debug=false"));
    VirMbFunction::forgetModules();
    // Far beyond the cap, yet not so far that the sanitizer's quarantine of
    // the records that gave way hides what stays.
    const int flood = 4 * VirMbFunction::kMaxMqttRecords;
    const qint64 before = TestSupport::residentKilobytes();
    // A valid first block emits no result, so the results list does not grow and the increase
    // measured comes from what the function keeps.
    for (int k = 0; k < flood; ++k) {
        deliver(finished(1, 0xA300, 15, 0, validBlock(15)), moduleUid(k));
    }
    const qint64 grown = TestSupport::residentKilobytes() - before;
    qInfo("%d first blocks of new modules: %lld kB more resident", flood, grown);
    // Both sides are in kilobytes: 8 MB for the records held plus the allowance for memory that a
    // sanitizer holds back after it is freed.
    QVERIFY2(grown < 8 * 1024 + TestSupport::kQuarantineKilobytes, qPrintable(QString::number(grown)));
    QLoggingCategory::setFilterRules(QString());
}

// Needs no GUI: it sets up a QCoreApplication and runs the slots. The moc include below is
// required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
