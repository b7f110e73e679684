/*
 * Drives a ModbusPort over pseudo-terminals and compares what it reports with what the other end
 * of the line received. A request method returns 0 when the request is taken and -1 when it is
 * refused; its result comes later, through the event loop, and FinishRecorder collects it in
 * order. At the other end stands either a simulated module, whose journal serves as the record of
 * the exchange, or a LinePeer that handles plain bytes. A module that starts in its ASCII protocol
 * has to be switched to Modbus before the port sends its first request, which SwitchedLine::open
 * takes care of.
 */
#include "comm/lib/modbus/modbusport.h"
#include "finishrecorder.h"
#include "journalvalues.h"
#include "linepeer.h"
#include "simulatedserialmodule.h"
#include "testconstants.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Frames as they appear on the line (CRC low byte first).
const QByteArray kReadUartFrame = QByteArray::fromHex("01030515000ad4c5");
// A read of one register, sent behind the request under test: whatever the peer receives ahead of
// these bytes is that request's frame.
const QByteArray kSentinelFrame = QByteArray::fromHex("0103051500019502");
// Longer than the 10000 ms the tests wait for a result, so a result that comes in that time was
// not brought about by a time-out.
const int kPendingMs = 20000;
// Spoiled replies always end in a time-out: no need to wait long for it.
const int kSpoiledMs = 100;

// Lets a data row name a call; run makes it. In the read and write names, Long forms are given a
// device address and Short forms go to device 1.
enum Operation {
    ReadHoldingShort,
    ReadHoldingLong,
    WriteHoldingLong,
    ReadCoilsShort,
    ReadCoilsLong,
    WriteCoilsShort,
    ReadInputLong,
    ReadDiscreteLong,
    WriteInputShort,
    WriteDiscreteLong,
    WriteCommit,
    ReadCan,
    WriteCan,
};

// How a test takes the port away from its line.
enum Departure { ClosePort, ConnectElsewhere };

// What a port is brought to before a request is made.
enum PortCondition { NeverOpened, ClosedByUser, LineLost };

// Hands back what the port returned, which says whether the request was taken, not how it ended.
int run(ModbusPort &port, Operation operation)
{
    switch (operation) {
    case ReadHoldingShort:
        return port.readHoldingReg(0x10, 3, kModuleUid);
    case ReadHoldingLong:
        // Here the device address comes first: device 2, start 0x0515, ten registers.
        return port.readHoldingReg(2, 0x0515, 10, kModuleUid);
    case WriteHoldingLong:
        // Two values for four registers: the frame expected for this call carries zeros for the
        // other two.
        return port.writeHoldingReg(2, 0xA200, 4, {1, 1}, kModuleUid);
    case ReadCoilsShort:
        return port.readCoils(0x10, 3, kModuleUid);
    case ReadCoilsLong:
        // Here the device address comes second: start 0x10, device 2, three coils. Mixing up the
        // two forms still compiles, which is why the rows compare the bytes on the line.
        return port.readCoils(0x10, 2, 3, kModuleUid);
    case WriteCoilsShort:
        return port.writeCoils(0x10, 3, {1, 0, 1}, kModuleUid);
    case ReadInputLong:
        return port.readInputReg(0x10, 2, 3, kModuleUid);
    case ReadDiscreteLong:
        return port.readDiscreteIn(0x10, 2, 3, kModuleUid);
    case WriteInputShort:
        return port.writeInputReg(0x10, 3, {1, 2, 3}, kModuleUid);
    case WriteDiscreteLong:
        return port.writeDiscreteIn(2, 0x10, 3, {1, 0, 1}, kModuleUid);
    case WriteCommit:
        // Has the same start and value as the commit requests in other tests, and shows how a
        // single register is written.
        return port.writeHoldingReg(0x051F, 1, {0x5A51}, kModuleUid);
    case ReadCan:
        return port.readHoldingReg(0xA200, 4, kModuleUid);
    case WriteCan:
        return port.writeHoldingReg(0xA200, 4, {1, 1, 3, 125}, kModuleUid);
    }
    // Neither 0 nor -1, so an operation without a case fails whichever of the two the test
    // expects.
    return -100;
}

// The module's register blocks, in the order the window reads them.
struct Block
{
    int start;
    // Counted in registers of two bytes, not in bytes.
    int count;
    const char *name;
};
// No count exceeds 125, the most registers a Modbus request can read at once, and the MQTT values
// are spread over four blocks.
const Block kBlocks[] = {{0xA000, 35, "info"},   {0x0515, 10, "uart"},  {0xA100, 27, "eth"},
                         {0xA200, 4, "can"},     {0xA300, 15, "mqtt1"}, {0xA400, 120, "mqtt2"},
                         {0xA500, 120, "mqtt3"}, {0xA600, 120, "mqtt4"}};
// Follows the table, so a new block is waited for and checked without a change to the tests.
const int kBlockCount = static_cast<int>(sizeof(kBlocks) / sizeof(kBlocks[0]));
// Every exchange with a late module waits out time-outs.
const int kSlowLineMs = 60000;

// The values the module answered to a read at that start (its first answer).
QVector<quint16> answeredValues(const SimulatedSerialModule &module, int start)
{
    // The journal is in time order and a retry is answered again, so the first match is the
    // earliest answer for that start.
    for (const QJsonObject &entry : module.journal()) {
        if (entry.value(QStringLiteral("dir")).toString() == QLatin1String("tx") &&
            entry.value(QStringLiteral("start")).toInt() == start) {
            return jsonValues(entry);
        }
    }
    // No answer gives an empty list, which cannot equal the values of a successful read.
    return {};
}

// Gives the starts in the order received, in lower-case hex without a prefix, so that a repeated
// request shows: "515 515 a200 a200".
QString describeStarts(const QList<QJsonObject> &requests)
{
    QStringList starts;
    for (const QJsonObject &line : requests) {
        starts << QString::number(line.value(QStringLiteral("start")).toInt(), 16);
    }
    return starts.join(QLatin1Char(' '));
}

// A line whose module has been switched from its ASCII protocol for real.
struct SwitchedLine
{
    // Relies on pty being declared before module: members are built in that order, and the module
    // is started on the line's second end.
    explicit SwitchedLine(const QStringList &moduleOptions = {}) : module(pty.second(), moduleOptions) {}

    // A long response time-out keeps a request pending however slow the machine.
    bool open(ModbusPort &port, int commTimeOver = 500)
    {
        // The switch is sent over the same line before the port opens it, so the two do not
        // compete for the line.
        if (!module.isReady() || !TestSupport::sendModeSwitch(pty.first())) {
            return false;
        }
        // Waits until the journal shows the switch; a Modbus frame sent earlier would reach a
        // module still speaking ASCII.
        if (!module.waitFor([this](const QList<QJsonObject> &) {
                return !module.events(QStringLiteral("mode-switch")).isEmpty();
            })) {
            return false;
        }
        return port.connectPort(pty.first(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop,
                                commTimeOver) == 0;
    }

    TestSupport::PtyPair pty;
    SimulatedSerialModule module;
};

// A read pending on a silent module, and a second line with a live module
// to move to: how the port leaves a request that will never be answered.
struct PendingReadWithSpareLine
{
    // recorder is given the port's address, so port has to stay declared before it.
    PendingReadWithSpareLine() : line({QStringLiteral("--silent")}), recorder(&port) {}

    // True once the silent module has taken the read.
    bool start()
    {
        // Stops at the first step that fails. The spare line is checked before anything is sent,
        // and the read comes last, on a line known to work.
        if (!other.isReady() || !otherModule.isReady() || !line.open(port, kPendingMs) ||
            port.readHoldingReg(0x0515, 10, kModuleUid) != 0) {
            return false;
        }
        // The silent module notes a request it leaves unanswered as "dropped". Once that shows,
        // the read is on the wire and no longer in the queue.
        return line.module.waitFor([this](const QList<QJsonObject> &) {
            return !line.module.events(QStringLiteral("dropped")).isEmpty();
        });
    }

    // A CAN write and its commit queued behind the read: what must never reach
    // another module.
    bool queueWriteAndCommit()
    {
        // True means both were queued. They stay there because the read ahead of them gets no
        // answer.
        return port.writeHoldingReg(0xA200, 4, {1, 1, 9, 500}, kModuleUid) == 0 &&
               port.writeHoldingReg(0x051F, 1, {0x5A51}, kModuleUid) == 0;
    }

    // The three requests ended in order, each with err.
    bool allEndedWith(int err) const
    {
        const int starts[] = {0x0515, 0xA200, 0x051F};
        // Exactly three, so a request reported twice fails as much as one that was lost.
        if (recorder.count() != 3) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            const MB_DATA &record = recorder.records.at(k);
            // Checked in the order the requests were made. An ended read must not bring any values
            // with it.
            if (record.err != err || record.dataUnit.startAddress() != starts[k] ||
                !record.readValues.isEmpty()) {
                return false;
            }
        }
        return true;
    }

    // The other module received exactly one read of the CAN block, no write and no commit.
    bool otherModuleSawOnlyItsRead() const
    {
        // The write and its commit are the requests that would change settings on the wrong
        // module, so the first request received is checked as well as the number.
        const QList<QJsonObject> received = otherModule.requests();
        return received.size() == 1 && received.first().value(QStringLiteral("function")).toInt() == 3 &&
               received.first().value(QStringLiteral("start")).toInt() == 0xA200 &&
               otherModule.events(QStringLiteral("commit")).isEmpty();
    }

    SwitchedLine line;
    TestSupport::PtyPair other;
    // Starts in Modbus, since nothing sends this line a mode switch.
    SimulatedSerialModule otherModule{other.second(),
                                      {QStringLiteral("--start-in"), QStringLiteral("modbus")}};
    // Declared after both lines, so it is destroyed while they are still open and does not see
    // them vanish.
    ModbusPort port;
    FinishRecorder recorder;
};

// Takes the port off its line while a read is pending, without running the event loop in between.
void leave(PendingReadWithSpareLine &pending, Departure departure)
{
    switch (departure) {
    case ClosePort:
        pending.port.closePort();
        break;
    case ConnectElsewhere:
        // The result is not looked at here; the test connects to this line once more and checks
        // that call.
        pending.port.connectPort(pending.other.first());
        break;
    }
}

// True once the port is in that condition.
bool bringTo(ModbusPort &port, SwitchedLine &line, PortCondition condition)
{
    if (condition == NeverOpened) {
        // The line stays as it is, so the port has not had a client yet.
        return true;
    }
    if (!line.open(port)) {
        return false;
    }
    if (condition == ClosedByUser) {
        port.closePort();
        return true;
    }
    // Has to exist before the line is closed, or the signal could pass unnoticed.
    QSignalSpy lost(&port, &ModbusPort::lineLost_sig);
    line.pty.close();
    return lost.wait(10000);
}
} // namespace

// Lets the enums travel through the test data as QVariant. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Departure)
Q_DECLARE_METATYPE(PortCondition)

class TestModbusPort : public QObject
{
    Q_OBJECT

private slots:
    void threeQueuedReadsFinishInOrder();
    void lateAnswersNeverPassForAnotherBlock();
    void writeWithFewerValuesSendsZeros();
    void exceptionFinishesAsProtocolError();
    void exchangeWritesItsLogLines();
    void repliesThatDoNotAnswerTheRequestAreErrors_data();
    void repliesThatDoNotAnswerTheRequestAreErrors();
    void requestWhileClosedIsRefused_data();
    void requestWhileClosedIsRefused();
    void queueIsBounded();
    void silentModuleTimesOutAfterOneRetry();
    void killedModuleTimesOutAndThePortGoesOn();
    void spoiledRepliesFinishAndThePortGoesOn_data();
    void spoiledRepliesFinishAndThePortGoesOn();
    void leavingTheLineAbortsEveryPendingRequest_data();
    void leavingTheLineAbortsEveryPendingRequest();
    void lostLineEndsEveryRequestThenSignalsOnce();
    void operationsPutTheirFrameOnTheLine_data();
    void operationsPutTheirFrameOnTheLine();
    void directModeSendsAtOnceAndRefusesWhenClosed();
    void settingsNeedAClient_data();
    void settingsNeedAClient();
    void unopenablePortIsRefused();
    void networkFormNeedsAClient();
    void queuedInvocationCarriesRegisteredTypes();
    void destructionDiscardsRequestsSilently();
};

void TestModbusPort::threeQueuedReadsFinishInOrder()
{
    SwitchedLine line;
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    // The three calls follow one another without a turn of the event loop, so the later ones
    // really wait in the queue.
    QCOMPARE(port.readHoldingReg(0x0515, 10, QStringLiteral("first")), 0);
    QCOMPARE(port.readHoldingReg(0xA000, 35, QStringLiteral("second")), 0);
    QCOMPARE(port.readHoldingReg(0xA200, 4, QStringLiteral("third")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 3, 10000);
    QCOMPARE(recorder.uids, QStringList({"first", "second", "third"}));
    const QList<QJsonObject> received = line.module.requests();
    QCOMPARE(received.size(), 3);
    const int starts[] = {0x0515, 0xA000, 0xA200};
    const int counts[] = {10, 35, 4};
    QList<QJsonObject> replies;
    // Replies are told from requests by their direction; the journal also holds other entries,
    // such as the mode switch.
    for (const QJsonObject &entry : line.module.journal()) {
        if (entry.value(QStringLiteral("dir")).toString() == QLatin1String("tx")) {
            replies.append(entry);
        }
    }
    QCOMPARE(replies.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const MB_DATA &record = recorder.records.at(k);
        QCOMPARE(received.at(k).value(QStringLiteral("function")).toInt(), 3);
        QCOMPARE(received.at(k).value(QStringLiteral("start")).toInt(), starts[k]);
        QCOMPARE(received.at(k).value(QStringLiteral("count")).toInt(), counts[k]);
        QCOMPARE(record.err, 0);
        // 1 marks a read, 0 a write.
        QCOMPARE(record.rw, 1);
        QCOMPARE(record.devId, quint8(1));
        QCOMPARE(record.mcuUid, recorder.uids.at(k));
        QCOMPARE(record.dataUnit.registerType(), QModbusDataUnit::HoldingRegisters);
        QCOMPARE(record.dataUnit.startAddress(), starts[k]);
        QCOMPARE(int(record.dataUnit.valueCount()), counts[k]);
        // dataUnit is the request as it was made, with zeros for as many registers as were asked
        // for. The module's values arrive in readValues.
        QCOMPARE(record.dataUnit.values(), QVector<quint16>(counts[k], 0));
        QCOMPARE(record.readValues, jsonValues(replies.at(k)));
    }
}

// Answers that leave after the response time-out: the request's retry
// "succeeds" with the first answer while the second one is still coming.
void TestModbusPort::lateAnswersNeverPassForAnotherBlock()
{
    // 700 ms against a response time-out of 500 ms: the first answer arrives about 200 ms after
    // the retry has gone out, and the retry's own answer is still to come.
    SwitchedLine line({QStringLiteral("--delay-ms"), QStringLiteral("700")});
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    for (const Block &block : kBlocks) {
        QCOMPARE(port.readHoldingReg(block.start, block.count, QLatin1String(block.name)), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), kBlockCount, kSlowLineMs);
    for (int k = 0; k < kBlockCount; ++k) {
        const MB_DATA &record = recorder.records.at(k);
        const QString what = QStringLiteral("%1: err %2, %3 values")
                                 .arg(recorder.uids.at(k))
                                 .arg(record.err)
                                 .arg(record.readValues.size());
        QCOMPARE(record.dataUnit.startAddress(), kBlocks[k].start);
        // A read may fail on such a line, but then it has to be empty. If it counts as a success,
        // its values must be the ones the module gave for that very start.
        const QVector<quint16> expected =
            record.err == 0 ? answeredValues(line.module, kBlocks[k].start) : QVector<quint16>();
        QVERIFY2(record.readValues == expected, qPrintable(what));
    }
    // The module without its delay: the drained line pairs the next read with its own answer.
    line.module.kill();
    // Takes over the same line, which the port has kept open, and starts in Modbus because the
    // switch was sent to the module before it.
    SimulatedSerialModule prompt(line.pty.second(), {QStringLiteral("--start-in"), QStringLiteral("modbus")});
    QVERIFY(prompt.isReady());
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), kBlockCount + 1, kSlowLineMs);
    QCOMPARE(recorder.lastErr(), 0);
    // Compared with the journal of the new module, so a leftover answer from the old one would not
    // match.
    QCOMPARE(recorder.records.last().readValues, answeredValues(prompt, 0xA200));
}

void TestModbusPort::writeWithFewerValuesSendsZeros()
{
    SwitchedLine line;
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    // Four registers and two values, so the last two go out as zero: 1, 7, 0, 0.
    QCOMPARE(port.writeHoldingReg(0xA200, 4, {1, 7}, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    const QList<QJsonObject> received = line.module.requests();
    QCOMPARE(received.size(), 1);
    // 0x10 is the Modbus function for writing several registers.
    QCOMPARE(received.first().value(QStringLiteral("function")).toInt(), 0x10);
    QCOMPARE(received.first().value(QStringLiteral("start")).toInt(), 0xA200);
    QCOMPARE(jsonValues(received.first()), QVector<quint16>({1, 7, 0, 0}));
    const MB_DATA &record = recorder.records.first();
    QCOMPARE(record.err, 0);
    QCOMPARE(record.rw, 0);
    // The result reports the filled-up values, those that were sent, not the two that were passed
    // in.
    QCOMPARE(record.dataUnit.values(), QVector<quint16>({1, 7, 0, 0}));
    QCOMPARE(record.readValues, QVector<quint16>());
}

// The module refuses to read its command register.
void TestModbusPort::exceptionFinishesAsProtocolError()
{
    SwitchedLine line;
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    QCOMPARE(port.readHoldingReg(0x051F, 1, kModuleUid), 0);
    // Queued behind the read that is refused, to show that an exception does not stop the queue.
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, 10000);
    QCOMPARE(recorder.records.at(0).err, int(QModbusDevice::ProtocolError));
    QCOMPARE(recorder.records.at(0).readValues, QVector<quint16>());
    QCOMPARE(recorder.records.at(1).err, 0);
    // The third entry of the journal, where the answer to the refused read stands.
    const QJsonObject reply = line.module.journal().at(2);
    QCOMPARE(reply.value(QStringLiteral("dir")).toString(), QStringLiteral("tx"));
    // An exception reply carries the function code with its top bit set: 0x03 becomes 0x83.
    QCOMPARE(reply.value(QStringLiteral("function")).toInt(), 0x83);
    // Two requests for two reads: an exception counts as an answer, so the port does not repeat
    // the request.
    QCOMPARE(line.module.requests().size(), 2);
}

void TestModbusPort::exchangeWritesItsLogLines()
{
    SwitchedLine line;
    // Created before the port, whose constructor already writes the first expected line.
    TestSupport::MessageCapture capture;
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    // Made after the first result has arrived, so that the lines of the two exchanges do not mix.
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5A51}, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, 10000);
    // The log gives addresses in decimal: 1301 is 0x0515 and 1311 is 0x051F. Type 4 is the number
    // of QModbusDataUnit::HoldingRegisters.
    const QStringList expected = {
        "create modbus port.",
        "connectPort",
        "init master Serial successed",
        "req readData,dev:1,type:4,sAddr:1301,cnt:10.",
        "addMbReqData: rw:1 id:1 sAddr:1301 cnt:10 ",
        "getMbReqNewData: rw:1 id:1 sAddr:1301 cnt:10 ",
        "send MB READ:id1,sAddr1301,cnt10",
        "modbusTaskSer: read Write reply:",
        "rwFinishCb read cnt:10,sAddr:1301,",
        "emit mbRwFinish_sig",
        "req writeData,dev:1,type:4,sAddr:1311,cnt:1",
        "addMbReqData: rw:0 id:1 sAddr:1311 cnt:1 ",
        "getMbReqNewData: rw:0 id:1 sAddr:1311 cnt:1 ",
        "send MB WRITE:id1,sAddr1311,cnt1,",
        "modbusTaskSer: read Write reply:",
        "rwFinishCb write cnt:1,sAddr:1311\\n",
        "emit mbRwFinish_sig",
    };
    QStringList own;
    for (const auto &message : capture.messages()) {
        // The capture also takes in messages from elsewhere, so the port's own are picked out by
        // their prefix.
        if (message.text.startsWith(QLatin1String("modbusPort ,"))) {
            own << message.text;
        }
    }
    // Compared first: a missing or surplus line would shift the comparison below, or lead it past
    // the end of the list.
    QCOMPARE(own.size(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        QVERIFY2(own.at(k).contains(expected.at(k)), qPrintable(own.at(k)));
    }
    // The second line also lists the settings in use: baud rate, address, parity, stop bits and
    // the response time-out that open passes.
    QVERIFY(own.at(1).endsWith(QLatin1String("9600 1 NoParity OneStop 500")));
}

void TestModbusPort::repliesThatDoNotAnswerTheRequestAreErrors_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("request"); // what the peer receives
    QTest::addColumn<QByteArray>("reply");   // what it answers, without the CRC
    QTest::addColumn<int>("err");
    QTest::addColumn<QVector<quint16>>("values");
    // Device 1, function 3, start 0xA200, four registers and the CRC.
    const QByteArray readCan = QByteArray::fromHex("0103a200000467b1");
    // The same start and count, then 8 data bytes for the values 1, 1, 3 and 125.
    const QByteArray writeCan = QByteArray::fromHex("0110a200000408000100010003007d2cb8");
    const int mismatch = ModbusPort::kReplyMismatchErr;
    // The byte count 08 means four registers, as asked for; the last, 00fa, is 250.
    QTest::newRow("read answered in full")
        << ReadCan << readCan << QByteArray::fromHex("01030800010001000300fa") << 0
        << QVector<quint16>{1, 1, 3, 250};
    // The byte count 04 means two registers where four were asked for. The reply is well formed
    // and its CRC is right, so the count alone gives it away.
    QTest::newRow("read answered with fewer registers")
        << ReadCan << readCan << QByteArray::fromHex("01030400010001") << mismatch << QVector<quint16>();
    // 0c is 12 bytes, six registers: too many is refused like too few, and no values are handed
    // on.
    QTest::newRow("read answered with more registers")
        << ReadCan << readCan << QByteArray::fromHex("01030c00010001000300fa00000000") << mismatch
        << QVector<quint16>();
    QTest::newRow("write echoed in full")
        << WriteCan << writeCan << QByteArray::fromHex("0110a2000004") << 0 << QVector<quint16>();
    // The echo names 0xA100, the start of another block, although the write went to 0xA200.
    QTest::newRow("write echo with another start")
        << WriteCan << writeCan << QByteArray::fromHex("0110a1000004") << mismatch << QVector<quint16>();
    QTest::newRow("write echo with another count")
        << WriteCan << writeCan << QByteArray::fromHex("0110a2000003") << mismatch << QVector<quint16>();
    // 0x90 is function 0x10 with the top bit set. It is an answer to this request, so it ends as a
    // protocol error and not as a mismatch.
    QTest::newRow("write answered with an exception")
        << WriteCan << writeCan << QByteArray::fromHex("019002") << int(QModbusDevice::ProtocolError)
        << QVector<quint16>();
}

// The toolkit pairs a reply by device address and function code alone; the
// port also holds it against the request's count and start.
void TestModbusPort::repliesThatDoNotAnswerTheRequestAreErrors()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(int, err);
    QFETCH(QVector<quint16>, values);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    ModbusPort port;
    FinishRecorder recorder(&port);
    // With this time-out neither a retry nor a time-out can come into play before the check, so
    // the result comes from the reply.
    QCOMPARE(port.connectPort(pty.first(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, kPendingMs),
             0);
    QCOMPARE(run(port, operation), 0);
    // The reply may not go out before the request has arrived, or it would not be an answer to it.
    QVERIFY(peer.waitForBytes(request.size()));
    QCOMPARE(peer.take(request.size()), request);
    // The CRC is added here, which keeps the data rows readable and each frame valid on the line.
    peer.write(LinePeer::withCrc(reply));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    QCOMPARE(recorder.lastErr(), err);
    QCOMPARE(recorder.records.first().readValues, values);
}

void TestModbusPort::requestWhileClosedIsRefused_data()
{
    QTest::addColumn<PortCondition>("condition");
    QTest::newRow("never opened") << NeverOpened;
    QTest::newRow("closed by closePort") << ClosedByUser;
    QTest::newRow("line lost") << LineLost;
}

// Refused at once: a queued request would wait for whichever line is opened next.
void TestModbusPort::requestWhileClosedIsRefused()
{
    QFETCH(PortCondition, condition);
    SwitchedLine line;
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(bringTo(port, line, condition));
    // The same return in all three conditions, for the read as for the write below.
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), -1);
    QCOMPARE(port.writeHoldingReg(0xA200, 4, {1, 1, 3, 125}, kModuleUid), -1);
    // Gives the event loop a turn, so that a result sent by mistake would arrive before the count
    // is checked.
    QTest::qWait(50);
    QCOMPARE(recorder.count(), 0);
}

// Requests made without giving the event loop a turn all wait in the queue.
void TestModbusPort::queueIsBounded()
{
    SwitchedLine line({QStringLiteral("--silent")});
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port, kPendingMs));
    // Nothing leaves the queue during the loop, because the port sends from the event loop and
    // that does not run here.
    for (int k = 0; k < ModbusPort::kMaxQueuedRequests; ++k) {
        QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), 0);
    }
    // One more than the limit. Reads and writes share the one queue, so the write below is refused
    // too.
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), -1);
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5A51}, kModuleUid), -1);
    port.closePort();
    // Checked without waiting: closePort has ended the queued requests by the time it returns.
    QCOMPARE(recorder.count(), ModbusPort::kMaxQueuedRequests);
    QCOMPARE(recorder.lastErr(), int(QModbusDevice::ReplyAbortedError));
    // The requests ended before the first was sent, so the module saw none.
    QVERIFY(line.module.requests().isEmpty());
}

void TestModbusPort::silentModuleTimesOutAfterOneRetry()
{
    SwitchedLine line({QStringLiteral("--silent")});
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    QCOMPARE(recorder.lastErr(), int(QModbusDevice::TimeoutError));
    QCOMPARE(recorder.uids.last(), kModuleUid);
    // The request and its one retry both reached the module.
    const QList<QJsonObject> dropped = line.module.events(QStringLiteral("dropped"));
    // One request and one retry, each 500 ms without an answer.
    QCOMPARE(dropped.size(), 2);
    for (const QJsonObject &entry : dropped) {
        // The retry has to be the same frame byte for byte.
        QCOMPARE(QByteArray::fromHex(entry.value(QStringLiteral("raw")).toString().toLatin1()),
                 kReadUartFrame);
    }
}

// The module takes the request, then dies before its (held back) answer.
void TestModbusPort::killedModuleTimesOutAndThePortGoesOn()
{
    // An answer held back for a minute cannot arrive within the test, so the module dies with the
    // request taken and unanswered.
    SwitchedLine line({QStringLiteral("--delay-ms"), QStringLiteral("60000")});
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), 0);
    // Killed any sooner, the module might not have received the request at all.
    QVERIFY(line.module.waitFor(
        [&line](const QList<QJsonObject> &) { return !line.module.requests().isEmpty(); }));
    line.module.kill();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    QCOMPARE(recorder.lastErr(), int(QModbusDevice::TimeoutError));
    // Opens the same end of the line while the port keeps its own end open, so the next read works
    // without a new connectPort.
    SimulatedSerialModule replacement(line.pty.second(),
                                      {QStringLiteral("--start-in"), QStringLiteral("modbus")});
    QVERIFY(replacement.isReady());
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, 10000);
    QCOMPARE(recorder.lastErr(), 0);
    // One request: nothing from the failed read is sent again to the new module.
    QCOMPARE(replacement.requests().size(), 1);
}

void TestModbusPort::spoiledRepliesFinishAndThePortGoesOn_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::newRow("wrong crc") << QStringList{QStringLiteral("--wrong-crc")};
    QTest::newRow("garbage before the reply")
        << QStringList{QStringLiteral("--garbage"), QStringLiteral("7")};
}

// Every request gets exactly one result, whatever comes back, and the queue
// keeps moving.
void TestModbusPort::spoiledRepliesFinishAndThePortGoesOn()
{
    QFETCH(QStringList, fault);
    SwitchedLine line(fault);
    ModbusPort port;
    FinishRecorder recorder(&port);
    // The short time-out applies to four attempts in a row, two for each request.
    QVERIFY(line.open(port, kSpoiledMs));
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), 0);
    QCOMPARE(port.writeHoldingReg(0xA200, 4, {1, 1, 3, 125}, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, 10000);
    QCOMPARE(recorder.records.at(0).dataUnit.startAddress(), 0x0515);
    QCOMPARE(recorder.records.at(1).dataUnit.startAddress(), 0xA200);
    // No usable answer to the request or its retry: a time-out each.
    QCOMPARE(recorder.records.at(0).err, int(QModbusDevice::TimeoutError));
    QCOMPARE(recorder.records.at(1).err, int(QModbusDevice::TimeoutError));
    // Each request goes out twice, and the write starts when the read has been given up, not in
    // between.
    QCOMPARE(describeStarts(line.module.requests()), QStringLiteral("515 515 a200 a200"));
}

void TestModbusPort::leavingTheLineAbortsEveryPendingRequest_data()
{
    QTest::addColumn<Departure>("departure");
    QTest::newRow("closePort") << ClosePort;
    QTest::newRow("connectPort to another line") << ConnectElsewhere;
}

// The read on the wire and the write and commit queued behind it end with
// ReplyAbortedError before the port serves the next line: the next module
// receives only what is asked of it afterwards.
void TestModbusPort::leavingTheLineAbortsEveryPendingRequest()
{
    QFETCH(Departure, departure);
    PendingReadWithSpareLine pending;
    QVERIFY(pending.start());
    QVERIFY(pending.queueWriteAndCommit());
    QSignalSpy lost(&pending.port, &ModbusPort::lineLost_sig);
    leave(pending, departure);
    // Holds as soon as leave returns, before the event loop runs again: no request can slip from
    // the old line to the next.
    QVERIFY(pending.allEndedWith(QModbusDevice::ReplyAbortedError));
    // In the second row the port is already on this line, so this also shows that connecting to it
    // again works.
    QCOMPARE(pending.port.connectPort(pending.other.first()), 0);
    QCOMPARE(pending.port.readHoldingReg(0xA200, 4, kModuleUid), 0);
    // The three aborted requests and the new read make four.
    QTRY_COMPARE_WITH_TIMEOUT(pending.recorder.count(), 4, 10000);
    QCOMPARE(pending.recorder.lastErr(), 0);
    QVERIFY(pending.otherModuleSawOnlyItsRead());
    // Leaving on purpose is not a loss, so the signal stays silent.
    QCOMPARE(lost.count(), 0);
}

// The pseudo-terminal goes away with a read on the wire and a write and its
// commit queued: all three end with the line's error, then the loss is
// announced once; the next line's module never sees the stale write.
void TestModbusPort::lostLineEndsEveryRequestThenSignalsOnce()
{
    PendingReadWithSpareLine pending;
    QVERIFY(pending.start());
    QVERIFY(pending.queueWriteAndCommit());
    ModbusPort &port = pending.port;
    QSignalSpy lost(&port, &ModbusPort::lineLost_sig);
    int resultsWhenLost = -1;
    // Runs while the signal is being emitted, as sender and receiver share a thread. It therefore
    // notes how many results had been reported at that very moment; a count taken after the wait
    // could not show the order.
    connect(&port, &ModbusPort::lineLost_sig, &pending.recorder,
            [&pending, &resultsWhenLost] { resultsWhenLost = pending.recorder.count(); });
    pending.line.pty.close();
    QVERIFY(lost.wait(10000));
    // The signal's argument is the line's error, and the three requests have to end with the same
    // one.
    const int err = lost.first().first().toInt();
    QVERIFY(err != 0);
    QCOMPARE(resultsWhenLost, 3);
    QVERIFY(pending.allEndedWith(err));
    // A lost line leaves the port closed, so a request is refused until connectPort has succeeded
    // again.
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), -1);
    QCOMPARE(port.connectPort(pending.other.first()), 0);
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(pending.recorder.count(), 4, 10000);
    QCOMPARE(pending.recorder.lastErr(), 0);
    QVERIFY(pending.otherModuleSawOnlyItsRead());
    // Still one after the new connection and a complete exchange on it.
    QCOMPARE(lost.count(), 1);
}

void TestModbusPort::operationsPutTheirFrameOnTheLine_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("err"); // nobody answers: a time-out, unless the client refuses to send
    const int timeout = QModbusDevice::TimeoutError;
    const int notSent = ModbusPort::kRequestNotSentErr;
    QTest::newRow("readHoldingReg short")
        << ReadHoldingShort << QByteArray::fromHex("010300100003040e") << timeout;
    // The frame starts with 02, the device address passed first; the short form above goes to
    // device 1.
    QTest::newRow("readHoldingReg address first")
        << ReadHoldingLong << QByteArray::fromHex("02030515000ad4f6") << timeout;
    // Two values were given for four registers: after 0001 0001 come two registers of zero.
    QTest::newRow("writeHoldingReg short data")
        << WriteHoldingLong << QByteArray::fromHex("0210a20000040800010001000000005f98") << timeout;
    // The module takes write multiple registers only, also for one register.
    QTest::newRow("writeHoldingReg one register")
        << WriteCommit << QByteArray::fromHex("0110051f0001025a510a63") << timeout;
    QTest::newRow("readCoils short") << ReadCoilsShort << QByteArray::fromHex("0101001000037dce") << timeout;
    QTest::newRow("readCoils address second")
        << ReadCoilsLong << QByteArray::fromHex("0201001000037dfd") << timeout;
    // Coils are packed into bits, the first in the lowest: 1, 0, 1 becomes the byte 05.
    QTest::newRow("writeCoils") << WriteCoilsShort << QByteArray::fromHex("010f0010000301058e97") << timeout;
    QTest::newRow("readInputReg address second")
        << ReadInputLong << QByteArray::fromHex("020400100003b1fd") << timeout;
    QTest::newRow("readDiscreteIn address second")
        << ReadDiscreteLong << QByteArray::fromHex("02020010000339fd") << timeout;
    // Modbus knows input registers and discrete inputs as read-only, so there is no frame to send
    // and the result is an error of the port's own.
    QTest::newRow("writeInputReg refused") << WriteInputShort << QByteArray() << notSent;
    QTest::newRow("writeDiscreteIn refused") << WriteDiscreteLong << QByteArray() << notSent;
}

// A request the client refuses to send ends with an error result; the
// request behind it goes out all the same.
void TestModbusPort::operationsPutTheirFrameOnTheLine()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, frame);
    QFETCH(int, err);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    ModbusPort port;
    FinishRecorder recorder(&port);
    QCOMPARE(port.connectPort(pty.first(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 50), 0);
    // Without retries each frame appears once on the line. This has to follow connectPort, since
    // the setting needs a client.
    port.setRepeatTimes(0);
    // 0 also for the two refused writes: the request is queued first, and the refusal comes as its
    // result.
    QCOMPARE(run(port, operation), 0);
    QCOMPARE(port.readHoldingReg(0x0515, 1, kModuleUid), 0);
    // For a refused request frame is empty, and this waits for the sentinel alone.
    QVERIFY(peer.waitForBytes(frame.size() + kSentinelFrame.size()));
    // Compared as a whole, so an additional byte before or between the two frames fails as well.
    QCOMPARE(peer.received(), frame + kSentinelFrame);
    QTRY_COMPARE(recorder.count(), 2);
    QCOMPARE(recorder.records.first().err, err);
}

void TestModbusPort::directModeSendsAtOnceAndRefusesWhenClosed()
{
    SwitchedLine line;
    ModbusPort port;
    FinishRecorder recorder(&port);
    // The steps of SwitchedLine::open are done by hand here, because open has no argument for the
    // direct mode.
    QVERIFY(TestSupport::sendModeSwitch(line.pty.first()));
    QVERIFY(line.module.waitFor([&line](const QList<QJsonObject> &) {
        return !line.module.events(QStringLiteral("mode-switch")).isEmpty();
    }));
    // The last argument turns the queue off, so a request is sent from within the call.
    QCOMPARE(
        port.connectPort(line.pty.first(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500, false),
        0);
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    QCOMPARE(recorder.lastErr(), 0);
    QCOMPARE(recorder.records.first().readValues, jsonValues(line.module.journal().last()));
    port.closePort();
    // Starts after the port is closed, so it holds the messages of the two refused calls and none
    // of the exchange before.
    TestSupport::MessageCapture capture;
    QCOMPARE(port.readHoldingReg(0xA200, 4, kModuleUid), -1);
    QCOMPARE(port.writeHoldingReg(0xA200, 4, {1}, kModuleUid), -1);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("Write response error")), 1);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("writeData error:")), 1);
}

void TestModbusPort::settingsNeedAClient_data()
{
    // The number picks the setter in settingsNeedAClient, so the two have to be kept in step.
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("withClient");
    QTest::addColumn<QString>("withoutClient");
    QTest::newRow("retries") << 0 << "setRepeatTimes: 3"
                             << "setRepeatTimes err,modbusDevice is null.";
    QTest::newRow("baud") << 1 << "setBaud: 19200"
                          << "setBaud err,modbusDevice is null.";
    QTest::newRow("parity") << 2 << "setParity: EvenParity"
                            << "setParity err,modbusDevice is null.";
    QTest::newRow("stop bits") << 3 << "setStopBits: TwoStop"
                               << "setStopBits err,modbusDevice is null.";
}

void TestModbusPort::settingsNeedAClient()
{
    QFETCH(int, setting);
    QFETCH(QString, withClient);
    QFETCH(QString, withoutClient);
    // One call for both halves of the test, so that the same setter with the same value runs
    // without and then with a client.
    auto apply = [setting](ModbusPort &port) {
        switch (setting) {
        case 0:
            port.setRepeatTimes(3);
            break;
        case 1:
            port.setBaud(19200);
            break;
        case 2:
            port.setParity(QSerialPort::EvenParity);
            break;
        default:
            port.setStopBits(QSerialPort::TwoStop);
            break;
        }
    };
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    ModbusPort port;
    TestSupport::MessageCapture capture;
    // No connectPort yet, so there is no client to take the setting: the port warns and goes on.
    apply(port);
    QCOMPARE(capture.count(QtWarningMsg, withoutClient), 1);
    QCOMPARE(port.connectPort(pty.first()), 0);
    apply(port);
    // Logged as information this time, with the value that was set.
    QCOMPARE(capture.count(QtInfoMsg, withClient), 1);
}

void TestModbusPort::unopenablePortIsRefused()
{
    QTemporaryDir folder;
    TestSupport::MessageCapture capture;
    ModbusPort port;
    // The folder exists but has no such entry, so opening fails on any machine, whatever ports it
    // has.
    QCOMPARE(port.connectPort(folder.filePath(QStringLiteral("ttyMissing"))), -1);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("init master Serial error")), 1);
    // A failed connect leaves the port closed, and requests are refused as if it had not been
    // tried.
    QCOMPARE(port.readHoldingReg(0x0515, 10, kModuleUid), -1);
}

// The port never makes a network client of its own.
void TestModbusPort::networkFormNeedsAClient()
{
    TestSupport::MessageCapture capture;
    ModbusPort port;
    // The quint16 picks the form that takes a host and a port number, not the serial one, whose
    // second argument is the baud rate.
    QCOMPARE(port.connectPort(QStringLiteral("10.77.1.2"), quint16(502)), -1);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("init master tcp error")), 1);
}

// Operations called through the meta-object system with a queued call need
// the register type and the value vector registered.
void TestModbusPort::queuedInvocationCarriesRegisteredTypes()
{
    SwitchedLine line;
    ModbusPort port;
    FinishRecorder recorder(&port);
    QVERIFY(line.open(port));
    const QVector<quint16> values{1, 3, 5, 250};
    // A queued call stores copies of its arguments, which Qt can do for registered types only. The
    // type names have to be those of the method's declaration, or invokeMethod finds no match and
    // returns false.
    QVERIFY(QMetaObject::invokeMethod(&port, "writeData", Qt::QueuedConnection, Q_ARG(uchar, 1),
                                      Q_ARG(QModbusDataUnit::RegisterType, QModbusDataUnit::HoldingRegisters),
                                      Q_ARG(int, 0xA200), Q_ARG(ushort, 4), Q_ARG(QVector<quint16>, values),
                                      Q_ARG(QString, kModuleUid)));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    QCOMPARE(recorder.lastErr(), 0);
    // The values are read from the module's side, which shows that they survived the copy.
    QCOMPARE(jsonValues(line.module.requests().first()), values);
}

// Requests still queued, and the one awaiting its reply, end with the port:
// nobody is told about them any more.
void TestModbusPort::destructionDiscardsRequestsSilently()
{
    SwitchedLine line({QStringLiteral("--silent")});
    // Held by pointer so that the test can destroy the port while recorder and line live on.
    QScopedPointer<ModbusPort> port(new ModbusPort);
    FinishRecorder recorder(port.data());
    QVERIFY(line.open(*port, kPendingMs));
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(port->readHoldingReg(0x0515, 10, kModuleUid), 0);
    }
    // From here on one read is on the wire and the other two are queued, so the destructor meets
    // both kinds.
    QVERIFY(line.module.waitFor([&line](const QList<QJsonObject> &) {
        return !line.module.events(QStringLiteral("dropped")).isEmpty();
    }));
    port.reset();
    // Once the port is gone nothing can send a result, so no further wait is needed.
    QCOMPARE(recorder.count(), 0);
}

// A QCoreApplication is enough here: the port needs an event loop but no widgets.
QTEST_GUILESS_MAIN(TestModbusPort)
#include "tst_modbusport.moc"
