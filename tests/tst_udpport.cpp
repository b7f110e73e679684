// The UDP broadcast port on real sockets in the private network: binding,
// requests reaching modules on the segment, replies and forged datagrams.
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/traffictap.h"
#include "comm/lib/modbus/traffictext.h"
#include "finishrecorder.h"
#include "forgedreplies.h"
#include "journalvalues.h"
#include "testconstants.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

namespace {

using ForgedReplies::withChecksum;

// Lays the bytes out as the port expects them on the wire: 0x59 0x56, a zero byte, the uid's
// bytes, the pairs, then the checksum that withChecksum appends. The pairs must have an even
// number of digits, or the hexadecimal decoding would shift the bytes before them.
QByteArray reply(const QString &uid, const char *pairsHex)
{
    return withChecksum(QByteArray::fromHex("595600" + uid.toLatin1() + pairsHex));
}

// A good reply with a read pair of one value: the answer to
// readHoldingReg(0x0515, 1, kNeverHeardUid).
QByteArray sentinelReply()
{
    // Each half of a pair starts with its own length. 06 counts device 01, function 03, start 0515
    // and count 0001; 05 counts device 01, function 03, byte count 02 and the value 00aa.
    return reply(kNeverHeardUid, "06010305150001"
                                 "0501030200aa");
}

// The datagrams and pairs the port's drop reports have counted so far.
QPair<int, int> droppedSoFar(const TestSupport::MessageCapture &capture)
{
    // The test reads the counts back from the log text, so a change to this wording in the port
    // has to be made here too.
    static const QRegularExpression report(QStringLiteral("dropped (\\d+) datagrams and (\\d+) reply pairs"));
    QPair<int, int> dropped{0, 0};
    for (const TestSupport::MessageCapture::Message &message : capture.messages()) {
        const QRegularExpressionMatch match = report.match(message.text);
        if (match.hasMatch()) {
            // The port may spread its counts over several reports, so they are summed: reports of
            // 1500 and 500 datagrams give 2000. Messages of another form add nothing.
            dropped.first += match.captured(1).toInt();
            dropped.second += match.captured(2).toInt();
        }
    }
    return dropped;
}

// Sends from the second tool address to the first one's reply port, as a
// module on the first segment would answer.
void forge(const QByteArray &datagram)
{
    // The socket outlives the call, so datagrams forged one after the other leave from the same
    // address and port and are read in the order they were sent.
    static QUdpSocket forger;
    if (forger.state() != QAbstractSocket::BoundState) {
        // Binding to the second address fixes the sender that the receiver sees; the monitor test
        // filters its lines by it. Port 0 lets the system pick a free port, since the reply port
        // may be taken by the port under test.
        forger.bind(QHostAddress(QStringLiteral("10.77.2.1")), 0);
    }
    // The datagram goes to one address and is not broadcast, so it reaches the first card's socket
    // and is counted once.
    forger.writeDatagram(datagram, QHostAddress(QStringLiteral("10.77.1.1")),
                         ModbusPortForUdpBroadcast::kLocalPort);
}

// On its first record the receiver asks the second module and runs a nested
// event loop, as a message box does; the second record arrives inside it, and
// the receiver closes the port from there.
class BoxOpeningReceiver : public QObject
{
    Q_OBJECT

public:
    BoxOpeningReceiver(ModbusPortForUdpBroadcast *port, const QString &secondUid)
        : port(port), secondUid(secondUid)
    {
        // Receiver and port live in the same thread, so record() runs inside the port's emit. That
        // is what puts the nested loop on top of the port's own delivery.
        connect(port, SIGNAL(mbRwFinish_sig(MB_DATA, QString)), this, SLOT(record(MB_DATA, QString)));
    }

    QStringList uids;
    // Set after the nested loop has returned. The test waits for this and not for two uids,
    // because with two uids listed the inner loop may still be unwinding.
    bool nestedLoopEnded = false;

public slots:
    void record(MB_DATA, QString mcuUid)
    {
        // Listed before the branch, so a size of 1 means that this is the first record.
        uids << mcuUid;
        if (uids.size() == 1) {
            // The second module is asked before the loop starts; its answer is then the event that
            // ends the loop.
            port->readHoldingReg(0xA200, 4, secondUid);
            QEventLoop box;
            // Points to an object on this stack frame and is valid just while exec() runs. It is
            // cleared right after, so a later record, such as the read made after the close, is
            // listed and does nothing else.
            nestedLoop = &box;
            box.exec();
            nestedLoop = nullptr;
            nestedLoopEnded = true;
        } else if (nestedLoop) {
            // The port is closed before the loop is told to quit, so its sockets go while the
            // first record's delivery is still on the stack.
            port->closePort();
            nestedLoop->quit();
        }
    }

private:
    ModbusPortForUdpBroadcast *port;
    QString secondUid;
    QEventLoop *nestedLoop = nullptr;
};

// The frames the traffic monitor would show, as its text lines.
class TrafficLines : public TrafficListener
{
public:
    // Registration lasts as long as the object. Declared before a port, it hears that port's first
    // request and is removed after the port is gone.
    TrafficLines() { TrafficTap::addListener(this); }
    ~TrafficLines() override { TrafficTap::removeListener(this); }
    // The frame is turned into text at once, so nothing refers to it after the call returns.
    void frameSeen(const TrafficFrame &frame) override { lines << TrafficText::line(frame); }
    QStringList lines;
};

QStringList logTexts(const TestSupport::MessageCapture &capture)
{
    // A plain string list lets the tests use filter() to look for a text in the whole log.
    QStringList texts;
    for (const TestSupport::MessageCapture::Message &message : capture.messages()) {
        texts << message.text;
    }
    return texts;
}
} // namespace

// Qt Test runs the private slots in their declared order and feeds a test the rows of the slot
// with the same name and _data. Each test makes its own port on the stack: a port holds the reply
// port until it is closed or destroyed, and a second one could not bind meanwhile.
class TestUdpPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bindsOneSocketPerBroadcastAddress();
    void replyPortHeldByAnotherProgramIsReported_data();
    void replyPortHeldByAnotherProgramIsReported();
    void forgedRepliesEmitNothing_data();
    void forgedRepliesEmitNothing();
    void monitorShouldTellWhyADatagramWasDropped_data();
    void monitorShouldTellWhyADatagramWasDropped();
    void floodOfForgedRepliesIsLoggedInFewLines();
    void writesToEveryModuleAreRefused();
    void nestedLoopClosingThePortOnTheSecondCardIsSafe();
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
    // The capture has to exist before the port, because the constructor already binds and logs.
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    // The toolkit gives loopback a broadcast address too; the IPv6 entries
    // have none.
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
    QVERIFY(capture.contains(QStringLiteral("SearchDev eth bind ok \"127.0.0.1\"")));
    QVERIFY(capture.contains(QStringLiteral("SearchDev eth bind ok \"10.77.1.1\"")));
    QVERIFY(capture.contains(QStringLiteral("SearchDev eth bind ok \"10.77.2.1\"")));
    // From here on the capture shows what connectPort() does by itself.
    capture.clear();
    // On a port that is already bound connectPort() succeeds without binding again. The shorter
    // text searched for below would also match a bind line that does not end in ok.
    QCOMPARE(port.connectPort(), 0);
    QVERIFY(!port.replyPortInUse());
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind")), 0);
}

void TestUdpPort::replyPortHeldByAnotherProgramIsReported_data()
{
    QTest::addColumn<bool>("holderIsTheTool");
    QTest::addColumn<int>("holderBindMode");
    // The bind mode has no effect in this row; the holder is another port object, which chooses
    // its own mode.
    QTest::newRow("a second copy of the tool") << true << 0;
    QTest::newRow("a program binding every address") << false << int(QAbstractSocket::DefaultForPlatform);
    QTest::newRow("a program sharing the address")
        << false << int(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

// Whoever holds the reply port, the port binds nothing, says so, and binds
// once it is free again.
void TestUdpPort::replyPortHeldByAnotherProgramIsReported()
{
    QFETCH(bool, holderIsTheTool);
    QFETCH(int, holderBindMode);
    QScopedPointer<ModbusPortForUdpBroadcast> firstCopy;
    QScopedPointer<QUdpSocket> program;
    if (holderIsTheTool) {
        // Constructing the first copy is enough to take the reply port; connectPort() is not
        // needed for it.
        firstCopy.reset(new ModbusPortForUdpBroadcast(nullptr));
    } else {
        program.reset(new QUdpSocket);
        // Binding to any IPv4 address takes the reply port on the three addresses at once.
        QVERIFY(program->bind(QHostAddress::AnyIPv4, ModbusPortForUdpBroadcast::kLocalPort,
                              QAbstractSocket::BindMode(holderBindMode)));
    }
    // Started after the holder is in place, so the three bind lines of a first copy are not
    // counted as this port's.
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    QCOMPARE(port.connectPort(), -1);
    QVERIFY(port.replyPortInUse());
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 0);
    // One of the two pointers is null in each row, and resetting it does nothing; the other frees
    // the reply port.
    firstCopy.reset();
    program.reset();
    QCOMPARE(port.connectPort(), 0);
    QVERIFY(!port.replyPortInUse());
    // The capture was not cleared, so exactly three lines also show that the failed attempts bound
    // no address, not even one that was later released.
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
}

void TestUdpPort::forgedRepliesEmitNothing_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // A datagram refused as a whole counts no pairs. One that parses but answers no request counts
    // its pair, so those rows expect 1.
    QTest::addColumn<int>("droppedPairs");
    // A read of 2 registers at 0xA000 and its answer: length 07 covers device, function, byte
    // count 04 and the four bytes 1234abcd.
    const QByteArray good = reply(kModuleUid, "060103a0000002"
                                              "070103041234abcd");
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'Z';
    wrongMagic[1] = 'T';
    QByteArray wrongChecksum = good;
    // Flipping one bit of the last byte is sure to change the checksum, whatever its value was.
    wrongChecksum[good.size() - 1] = static_cast<char>(good.at(good.size() - 1) ^ 1);
    // The old two checksum bytes are cut off and computed anew, so the magic is the one thing
    // wrong with this datagram.
    QTest::newRow("wrong magic") << withChecksum(wrongMagic.left(wrongMagic.size() - 2)) << 0;
    // Sixteen bytes are the three leading ones, the twelve of the uid and the first pair's length,
    // with nothing behind it.
    QTest::newRow("short") << good.left(16) << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("wrong checksum") << wrongChecksum << 0;
    // The length claims 255 bytes where a few are left. The checksum is right, so the length check
    // itself has to stop the parser.
    QTest::newRow("request length beyond the end") << reply(kModuleUid, "ff0103a0000002"
                                                                        "070103041234abcd")
                                                   << 0;
    QTest::newRow("response length beyond the end") << reply(kModuleUid, "060103a0000002"
                                                                         "ff0103041234abcd")
                                                    << 0;
    // The response length 07 is true, but the byte count inside it claims 0x80, or 128, bytes
    // where four follow.
    QTest::newRow("read byte count beyond the end") << reply(kModuleUid, "060103a0000002"
                                                                         "07010380123abcd")
                                                    << 0;
    // Both halves agree on function 04, so the row tests the function code and not a mismatch
    // between the halves.
    QTest::newRow("unknown request function") << reply(kModuleUid, "060104a0000002"
                                                                   "070104041234abcd")
                                              << 0;
    // Nothing is wrong with these bytes. They are dropped because the port's one request names
    // another module and another block.
    QTest::newRow("read nobody asked for") << good << 1;
    // The pair is the sentinel's, byte for byte; the uid alone differs.
    QTest::newRow("the awaited read answered by another module") << reply(kModuleUid, "06010305150001"
                                                                                      "0501030200aa")
                                                                 << 1;
    // Right module and right count, but start 0x0516 where 0x0515 was asked.
    QTest::newRow("the awaited module answering another block") << reply(kNeverHeardUid, "06010305160001"
                                                                                         "0501030200aa")
                                                                << 1;
    // It comes from the module being waited for, but it confirms a write while the port has sent a
    // read.
    QTest::newRow("restart confirmation nobody asked for")
        << ForgedReplies::writeReply(kNeverHeardUid, 0x051F, {0x5AA2}) << 1;
}

// The sentinel that follows answers the one read the port sent: it proves the
// forged datagram has been handled before the recorder is read.
void TestUdpPort::forgedRepliesEmitNothing()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, droppedPairs);
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    // No module is started in this test, so the request stays open until the sentinel answers it.
    // A forged datagram that used it up would leave the sentinel unanswered for and fail the test.
    QCOMPARE(port.readHoldingReg(0x0515, 1, kNeverHeardUid), 0);
    forge(datagram);
    forge(sentinelReply());
    // The port reads its sockets from the event loop, which this macro keeps running until the
    // count is reached or the time is up.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.uids, QStringList{kNeverHeardUid});
    QCOMPARE(finished.records.first().readValues, QVector<quint16>{0xaa});
    // The drop report is waited for by itself, as it need not be logged by the time the sentinel's
    // record arrives. The one datagram counted is the forged one, even when it is empty.
    QTRY_COMPARE(droppedSoFar(capture), qMakePair(1, droppedPairs));
    // Only the sentinel's length is logged, and no contents ever, not even
    // the uid of a reply.
    QCOMPARE(capture.count(QtDebugMsg, QStringLiteral("readFromudpSocket data：")), 1);
    QCOMPARE(logTexts(capture).filter(kModuleUid).size(), 0);
}

void TestUdpPort::monitorShouldTellWhyADatagramWasDropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // A datagram that could not be parsed shows its reason alone. One that was parsed shows its
    // fields first, with the reason at the end.
    QTest::addColumn<QString>("why");
    const QByteArray good = reply(kModuleUid, "060103a0000002"
                                              "070103041234abcd");
    QByteArray wrongChecksum = good;
    wrongChecksum[good.size() - 1] = static_cast<char>(good.at(good.size() - 1) ^ 1);
    QTest::newRow("wrong checksum") << wrongChecksum << QStringLiteral("[dropped: checksum]");
    // Too short a datagram and a length that runs past the end are told with the same words.
    QTest::newRow("short") << good.left(16) << QStringLiteral("[dropped: wrong length]");
    QTest::newRow("lengths beyond the end") << reply(kModuleUid, "ff0103a0000002"
                                                                 "070103041234abcd")
                                            << QStringLiteral("[dropped: wrong length]");
    QTest::newRow("read nobody asked for")
        << good
        << QStringLiteral("[uid %1 dev 1 fc 0x03 start 0xA000 count 2 dropped: unsolicited]").arg(kModuleUid);
}

// The port's own request, a forged datagram, then the answer: the monitor
// names the request the answer belongs to and why the forged one was dropped.
void TestUdpPort::monitorShouldTellWhyADatagramWasDropped()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, why);
    // Created before the port, so that it sees the port's request go out.
    TrafficLines monitor;
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    QCOMPARE(port.readHoldingReg(0x0515, 1, kNeverHeardUid), 0);
    forge(datagram);
    forge(sentinelReply());
    QTRY_COMPARE(finished.count(), 1);

    // The sender's address is part of the filter because a request to a module not heard from can
    // leave through the other cards as well.
    const QStringList requests =
        monitor.lines.filter(QStringLiteral(" TX udp 10.77.1.1:52445 -> 255.255.255.255:52685 "));
    QCOMPARE(requests.size(), 1);
    QVERIFY2(requests.at(0).contains(
                 QStringLiteral("[uid %1 dev 1 fc 0x03 start 0x0515 count 1]").arg(kNeverHeardUid)),
             qPrintable(requests.at(0)));
    // Fields are counted from 0, so this takes the second word of the line, the number by which
    // the answer's line refers back to the request.
    const QString requestNumber = requests.at(0).section(QLatin1Char(' '), 1, 1);
    // The text stops at the colon because the forging socket's port is chosen by the system.
    const QStringList received =
        monitor.lines.filter(QStringLiteral(" RX udp 10.77.1.1:52445 <- 10.77.2.1:"));
    QCOMPARE(received.size(), 2);
    // Lines stand in order of arrival: the forged datagram is at 0, the sentinel at 1.
    QVERIFY2(received.at(0).contains(why), qPrintable(received.at(0)));
    QVERIFY2(received.at(1).contains(QStringLiteral("count 1 answers %1]").arg(requestNumber)),
             qPrintable(received.at(1)));
}

// Replies nobody asked for are counted, not logged one by one.
void TestUdpPort::floodOfForgedRepliesIsLoggedInFewLines()
{
    // The datagrams are queued before the event loop gets to run, and the exact count below needs
    // them all. A larger number needs room for it in the socket's receive buffer.
    const int flood = 2000;
    TestSupport::MessageCapture capture;
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    for (int k = 0; k < flood; ++k) {
        // The port has sent no request here, so the one pair in each datagram answers nothing and
        // both counts rise together, to 2000 each.
        forge(ForgedReplies::deviceInformationReply(kModuleUid, 0xFF));
    }
    QTRY_COMPARE(droppedSoFar(capture), qMakePair(flood, flood));
    QCOMPARE(finished.count(), 0);
    // At most five lines may carry the 2000 drops; the sum above shows that none went uncounted.
    QVERIFY(capture.count(QtWarningMsg, QStringLiteral("reply pairs that answer no request")) <= 5);
    QCOMPARE(capture.count(QtDebugMsg, QStringLiteral("readFromudpSocket")), 0);
}

// What a module with an erased identity reports is the uid that reaches every
// module: a write to it would change them all.
void TestUdpPort::writesToEveryModuleAreRefused()
{
    UdpModules modules;
    // Two modules are started, so a request that reaches them all is told from one that reaches a
    // single module.
    QVERIFY2(modules.start(2, 16), qPrintable(modules.errorText()));
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    // The refusal must not depend on the value, the letter case of the uid or the block, so the
    // three writes differ in these.
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5AA2}, kAllModules), -1);
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5A51}, kAllModules.toLower()), -1);
    QCOMPARE(port.writeHoldingReg(0xA200, 4, {1, 1, 7, 250}, kAllModules), -1);
    // Reading from every module is the search, and it goes out.
    QCOMPARE(port.readHoldingReg(0xA200, 4, kAllModules), 0);
    // One request, two records: each module sends its own answer.
    QTRY_COMPARE(finished.count(), 2);
    // The journal is in order of arrival, so a write that had slipped out would stand here in
    // place of the read.
    QCOMPARE(describeExchange(modules.journal().first()), QStringLiteral("fc3 starta200 count4 values[]"));
    QCOMPARE(modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 2);
    QCOMPARE(modules.lines(QStringLiteral("event"), QStringLiteral("restart")).size(), 0);
}

// Two network cards, a module behind each. Before results were handed out
// from the event loop, the second card's socket delivered inside the first
// one's handler, and closing the port there freed the first socket under it.
void TestUdpPort::nestedLoopClosingThePortOnTheSecondCardIsSafe()
{
    UdpModules first;
    // The last argument puts the module on the first card's segment; the second module is started
    // with 2.
    QVERIFY2(first.start(1, 31, {}, 1), qPrintable(first.errorText()));
    UdpModules second;
    QVERIFY2(second.start(1, 32, {}, 2), qPrintable(second.errorText()));
    ModbusPortForUdpBroadcast port(nullptr);
    BoxOpeningReceiver receiver(&port, second.uids().first());
    QCOMPARE(port.readHoldingReg(0xA200, 4, first.uids().first()), 0);
    // By then the inner loop has returned into the first delivery, after the port was closed under
    // it.
    QTRY_VERIFY(receiver.nestedLoopEnded);
    QCOMPARE(receiver.uids, (QStringList{first.uids().first(), second.uids().first()}));
    // The port works on after the close.
    FinishRecorder finished(&port);
    // The port is still closed from inside the nested loop, so this read has to bind its sockets
    // again before it can send.
    QCOMPARE(port.readHoldingReg(0xA200, 4, second.uids().first()), 0);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.uids, QStringList{second.uids().first()});
}

// Two modules on the segment; requests name the second one.
void TestUdpPort::readAndWriteReachOnlyTheNamedModule()
{
    UdpModules modules;
    QVERIFY2(modules.start(2, 4), qPrintable(modules.errorText()));
    const QString target = modules.uids().at(1);
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    // The request names the module in upper case, yet the result below carries the uid as the
    // module list spells it.
    QCOMPARE(port.readHoldingReg(0x0515, 10, target.toUpper()), 0);
    QTRY_COMPARE(finished.count(), 1);
    const MB_DATA read = finished.records.first();
    QCOMPARE(finished.uids.first(), target);
    // The uid travels as the signal's second argument; the field of the same meaning in the record
    // stays empty.
    QCOMPARE(read.mcuUid, QString());
    QCOMPARE(read.rw, 1);
    QCOMPARE(read.err, 0);
    QCOMPARE(read.devId, quint8(1));
    // For a read the data unit describes the block by start and count and holds no values; what
    // was read is in readValues.
    QCOMPARE(read.dataUnit.registerType(), QModbusDataUnit::Invalid);
    QCOMPARE(read.dataUnit.startAddress(), 0x0515);
    QCOMPARE(read.dataUnit.valueCount(), 10u);
    QCOMPARE(read.dataUnit.values(), QVector<quint16>());
    // The module's journal of what it sent is the independent source for the expected values.
    const QList<QJsonObject> sent = modules.lines(QStringLiteral("dir"), QStringLiteral("tx"));
    QCOMPARE(sent.size(), 1);
    QStringList moduleValues;
    for (const QJsonValue &value : sent.first().value(QStringLiteral("values")).toArray()) {
        // Both sides become decimal text, so JSON numbers and 16-bit registers can be compared as
        // lists.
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
    // A write is the mirror image of a read: the values written come back in the data unit, and
    // readValues is empty.
    QCOMPARE(written.dataUnit.values(), values);
    QCOMPARE(written.dataUnit.valueCount(), 4u);
    QCOMPARE(written.readValues, QVector<quint16>());

    const QList<QJsonObject> received = modules.lines(QStringLiteral("dir"), QStringLiteral("rx"));
    QCOMPARE(received.size(), 2);
    for (const QJsonObject &line : received) {
        QCOMPARE(line.value(QStringLiteral("uid")).toString(), target);
    }
    const QByteArray uidBytes = QByteArray::fromHex(target.toLatin1());
    // The first request is compared byte for byte with what the builder makes of the same uid and
    // command, so nothing was added or changed on the way.
    QCOMPARE(received.at(0).value(QStringLiteral("raw")).toString().toLatin1(),
             ModbusPortForUdpBroadcast::buildRequestDatagram(uidBytes,
                                                             getMbOriCommDataReadHoldingReg(0x0515, 10, 1))
                 .toHex());
    // The journal text gives values in hexadecimal, so the 250 written above appears as fa.
    QCOMPARE(describeExchange(received.at(1)), QStringLiteral("fc16 starta200 count4 values[1,1,7,fa]"));
}

void TestUdpPort::exceptionsArriveAsOneAndTwo_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("rw");
    QTest::addColumn<int>("err");
    // The record's err follows the direction: a failed read gives rw 1 and err 1, a failed write
    // rw 0 and err 2.
    QTest::newRow("read") << false << 1 << 1;
    QTest::newRow("write") << true << 0 << 2;
}

void TestUdpPort::exceptionsArriveAsOneAndTwo()
{
    QFETCH(bool, write);
    QFETCH(int, rw);
    QFETCH(int, err);
    UdpModules modules;
    // This option makes the module answer the block at 0xA200 with a Modbus exception.
    QVERIFY2(modules.start(1, 6, {QStringLiteral("--exception-block"), QStringLiteral("can")}),
             qPrintable(modules.errorText()));
    const QString target = modules.uids().first();
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    const int accepted = write ? port.writeHoldingReg(0xA200, 4, {1, 1, 7, 250}, target)
                               : port.readHoldingReg(0xA200, 4, target);
    // Zero means that the request was sent; the module's refusal arrives later, in the record.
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
    // Modbus marks an exception by the high bit of the function code: 0x03 becomes 0x83 and 0x10
    // becomes 0x90. This shows that the error came from the module and was not made up by the
    // port.
    QVERIFY(sent.first().value(QStringLiteral("function")).toInt() & 0x80);
}

// The module spoils the checksum and sends a noise datagram before its
// reply: both are read (and counted as dropped) and neither is emitted.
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
    // The noise and the spoiled reply make two datagrams. Neither gets as far as having its pairs
    // looked at, so the pair count stays 0.
    QTRY_COMPARE(droppedSoFar(capture), qMakePair(2, 0));
    QCOMPARE(finished.count(), 0);
    // The journal has one sent line, for the reply; the noise datagram is not entered as one.
    QCOMPARE(modules.lines(QStringLiteral("dir"), QStringLiteral("tx")).size(), 1);
}

void TestUdpPort::closePortThenReadBindsAgain()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 10), qPrintable(modules.errorText()));
    ModbusPortForUdpBroadcast port(nullptr);
    FinishRecorder finished(&port);
    port.closePort();
    // Started after the close, so the bind lines written by the constructor do not count.
    TestSupport::MessageCapture capture;
    QCOMPARE(port.readHoldingReg(0x0515, 10, modules.uids().first()), 0);
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.records.first().err, 0);
    // Three sockets are open, but the module gets the request once.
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
    // Serves as the context of the connection, which ends when this object is destroyed, before
    // the port is.
    QObject closer;
    connect(&port, &VirModbusPort::mbRwFinish_sig, &closer, [&port] { port.closePort(); });
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QTRY_COMPARE(finished.count(), 1);
    // The first result has closed the port by now, so the three bind lines counted below belong to
    // the second read.
    TestSupport::MessageCapture capture;
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QCOMPARE(capture.count(QtInfoMsg, QStringLiteral("SearchDev eth bind ok")), 3);
    // This result closes the port again from inside its delivery, and the recorder still gets it
    // whole.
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
    // One character short of a full uid, and made of F alone, so filling it up or cutting it must
    // not turn it into the uid of every module.
    const QString uid23 = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFF");
    QCOMPARE(port.readHoldingReg(0xA000, 35, uid23), -1);
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5A51}, uid23), -1);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("ERR mcuUid")), 2);
    // A good read after them: had anything gone out, the module would have
    // journalled it first.
    QCOMPARE(port.readHoldingReg(0xA200, 4, modules.uids().first()), 0);
    QTRY_COMPARE(finished.count(), 1);
    const QList<QJsonObject> journal = modules.journal();
    // Two entries are the good read's request and its reply, which leaves no room for anything
    // sent earlier.
    QCOMPARE(journal.size(), 2);
    QCOMPARE(describeExchange(journal.first()), QStringLiteral("fc3 starta200 count4 values[]"));
}

// The main function starts an application without a GUI, whose event loop the sockets need. The
// moc file is included at the end because the classes with Q_OBJECT are defined in this source
// file.
QTEST_GUILESS_MAIN(TestUdpPort)
#include "tst_udpport.moc"
