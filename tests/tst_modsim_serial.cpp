/*
 * Drives modsim over one end of a serial pair and compares what comes back on the other end with
 * the journal modsim keeps of its traffic. A test first checks that the pair is ready, starts
 * modsim on line.first(), and then talks on line.second() through QModbusRtuSerialMaster, mbpoll
 * or a bare QSerialPort. Every test that needs modsim makes its own pair and its own run, so
 * registers written in one test never reach another. Line end two has one user at a time: a raw
 * port is closed before a master opens it. Slots ending in _data supply the rows for the slot of
 * the same name.
 */
#include "linepeer.h"
#include "modsimrun.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QModbusRtuSerialMaster>
#include <QSerialPort>
#include <QtTest>
#include <memory>

// modsim on a serial line, checked by masters this project did not write: the
// toolkit's RTU master, mbpoll, and raw frames written out byte by byte.
class TestModsimSerial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void asciiCommandSwitchesOnlyItsOwnAddress_data();
    void asciiCommandSwitchesOnlyItsOwnAddress();
    void blocksAnswerWithTheirContents_data();
    void blocksAnswerWithTheirContents();
    void requestsOutsideTheBlocksGetExceptions_data();
    void requestsOutsideTheBlocksGetExceptions();
    void writeShowsAtOnceAndOnlyCommittedSurvivesRestart();
    void mbpollReadsAndWritesAsSecondMaster();
    void rawFramesAndJournal_data();
    void rawFramesAndJournal();
    void noiseOnTheLineLeavesItAnswering();
    void switchCommandInModbusModeIsHarmless();
    void profileSetsIdentityAndRegisters();
    void endsWhenTheLineGoesAway_data();
    void endsWhenTheLineGoesAway();
};

namespace {

// The baud rate as text, because mbpoll takes it on its command line after -b. connectMaster() and
// openRaw() set the same 9600 as a number, so a change has to be made in all three places.
const QString kPort = QStringLiteral("9600");

// Takes off the last two bytes, lets LinePeer::withCrc() put a CRC back on the rest and compares
// the whole frames. Four bytes is the least that holds address, function and CRC; anything
// shorter, also an empty frame, gives false, and rawFramesAndJournal() counts on that when no
// reply is due.
bool crcMatches(const QByteArray &frame)
{
    return frame.size() >= 4 && frame == LinePeer::withCrc(frame.left(frame.size() - 2));
}

// Puts the address into the two characters after the dollar sign, one per half byte, each as '0'
// plus its value. Address 10 is 0x0A and becomes '0' and ':' (0x30 + 10), and address 247 is 0xF7
// and becomes '?' (0x30 + 15) and '7'. The characters are therefore not plain hexadecimal digits.
QByteArray switchCommand(char high, char low)
{
    QByteArray command = QByteArrayLiteral("$01CM_ZTASCII_TO_MODBUSRTU\r\n");
    command[1] = high;
    command[2] = low;
    return command;
}

// Gives back a connected master, or null when the port cannot be opened, so callers check the
// pointer before the first request. The master holds the port until the pointer goes out of scope.
std::unique_ptr<QModbusRtuSerialMaster> connectMaster(const QString &portName)
{
    auto master = std::make_unique<QModbusRtuSerialMaster>();
    master->setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
    master->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, 9600);
    master->setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    master->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    master->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    master->setTimeout(1000);
    // Without retries one call puts one request on the line. The tests that count rx and tx
    // entries in the journal depend on this, and so does the read that has to time out during a
    // restart.
    master->setNumberOfRetries(0);
    if (!master->connectDevice()) {
        return nullptr;
    }
    return master;
}

// Runs one request to its end; the reply is owned by the caller.
std::unique_ptr<QModbusReply> finish(QModbusReply *reply)
{
    // Ownership is taken first, so the reply is deleted whichever way the function ends. A null
    // reply, which the master gives when it could not send, is passed on as null.
    std::unique_ptr<QModbusReply> owned(reply);
    // A reply that has already finished will not emit its signal again, and waiting for it would
    // cost the full 5 seconds.
    if (owned && !owned->isFinished()) {
        QSignalSpy finished(owned.get(), &QModbusReply::finished);
        // The result of the wait is not needed: the master's own timeout of 1000 ms finishes the
        // reply with an error well before 5000 ms, and callers look at that error.
        finished.wait(5000);
    }
    return owned;
}

// The address defaults to 1, which is where modsim answers in the tests that start it without
// --address. The master has to be connected, since callers use the returned reply without a null
// check.
std::unique_ptr<QModbusReply> readRegisters(QModbusRtuSerialMaster *master, int start, int count,
                                            int address = 1)
{
    return finish(
        master->sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, count), address));
}

// The number of registers follows from the number of values, and the request always goes to
// address 1. The count also picks the function on the wire: one value leaves as 0x06, several
// leave as 0x10.
std::unique_ptr<QModbusReply> writeRegisters(QModbusRtuSerialMaster *master, int start,
                                             const QVector<quint16> &values)
{
    return finish(
        master->sendWriteRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, values), 1));
}

// Only name and speed are set; QSerialPort's defaults of 8 data bits, no parity and one stop bit
// are the same settings that connectMaster() gives its master.
bool openRaw(QSerialPort *port, const QString &name)
{
    port->setPortName(name);
    port->setBaudRate(9600);
    return port->open(QIODevice::ReadWrite);
}

// Collects what arrives on the line until it is quiet for quietMs.
QByteArray collect(QSerialPort *port, int quietMs = 300)
{
    QByteArray received;
    // Every chunk starts the quiet time anew, so a reply that arrives in pieces is joined as long
    // as no gap reaches quietMs. The price is that a call lasts at least quietMs, and quietMs has
    // to be longer than the delay before the first byte. If nothing arrives the result is empty.
    while (port->waitForReadyRead(quietMs)) {
        received += port->readAll();
    }
    return received + port->readAll();
}

// An entry without "values" gives an empty vector, because toArray() on a missing value is an
// empty array. That lets the journaled form of a read request be compared with an empty list of
// written values.
QVector<quint16> valuesOf(const QJsonObject &line)
{
    QVector<quint16> values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values.append(static_cast<quint16>(value.toInt()));
    }
    return values;
}

} // namespace

void TestModsimSerial::initTestCase()
{
    // When initTestCase() fails, Qt Test does not run the test functions, so a modsim that was not
    // built is reported once and not as a failure to start in every test.
    QVERIFY(QFileInfo::exists(TestSupport::builtProgram(QStringLiteral("modsim"))));
}

void TestModsimSerial::asciiCommandSwitchesOnlyItsOwnAddress_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("otherCommand");
    // Each row pairs the right command with a near miss. For address 10 the other command is '1'
    // '0', which is what decimal digits would give but means 0x10, or 16. For address 247 it has
    // the two halves swapped, 0x7F, or 127.
    QTest::newRow("address 1") << 1 << switchCommand('0', '1') << switchCommand('0', '2');
    QTest::newRow("address 10 is 0 colon") << 10 << switchCommand('0', ':') << switchCommand('1', '0');
    QTest::newRow("address 247 is question mark 7")
        << 247 << switchCommand('?', '7') << switchCommand('7', '?');
}

// Sends a command for another address and then the right one, expects one journal entry for each,
// and finally reads registers as a Modbus master to show that the switch really took place at the
// chosen address.
void TestModsimSerial::asciiCommandSwitchesOnlyItsOwnAddress()
{
    QFETCH(int, address);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, otherCommand);
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY2(modsim.start({QStringLiteral("--serial"), line.first(), QStringLiteral("--address"),
                           QString::number(address)}),
             qPrintable(modsim.output()));
    {
        // The port lives in a scope of its own because QSerialPort opens a port for exclusive use.
        // Without the closing brace before connectMaster() the master could not open the same end.
        QSerialPort tool;
        QVERIFY(openRaw(&tool, line.second()));
        // The other command has to go first, while modsim still listens for ASCII. If modsim took
        // it for its own, the journal would begin with mode-switch and the check of the first
        // entry would fail.
        tool.write(otherCommand);
        tool.write(command);
        QVERIFY(tool.waitForBytesWritten(1000));
        QVERIFY(modsim.waitForJournal([](const QJsonObject &l) {
            return l.value(QStringLiteral("event")) == QLatin1String("mode-switch");
        }));
    }
    const QList<QJsonObject> events = modsim.journal();
    // Both commands may arrive in one burst, so exactly two entries also shows that modsim split
    // them at the right place. The raw fields below confirm that no byte moved from one to the
    // other.
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).value(QStringLiteral("event")).toString(), QStringLiteral("ascii-ignored"));
    QCOMPARE(events.at(0).value(QStringLiteral("raw")).toString(), QString::fromLatin1(otherCommand.toHex()));
    QCOMPARE(events.at(1).value(QStringLiteral("raw")).toString(), QString::fromLatin1(command.toHex()));

    auto master = connectMaster(line.second());
    QVERIFY(master);
    auto reply = readRegisters(master.get(), 0xA000, 35, address);
    QCOMPARE(reply->error(), QModbusDevice::NoError);
    QCOMPARE(reply->result().value(1), quint16(0x5956));
}

void TestModsimSerial::blocksAnswerWithTheirContents_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    // The registers the block has to begin with; the rest of the block is not compared with fixed
    // values. An empty head compares two empty vectors, so such a row checks the error, the length
    // and the journal.
    QTest::addColumn<QVector<quint16>>("head");
    QTest::newRow("uart") << 0x0515 << 10 << QVector<quint16>{1, 1, 1, 1, 0, 96};
    QTest::newRow("ethernet") << 0xA100 << 27 << QVector<quint16>{1};
    QTest::newRow("can") << 0xA200 << 4 << QVector<quint16>{1};
    QTest::newRow("mqtt part 1") << 0xA300 << 15 << QVector<quint16>{1};
    QTest::newRow("mqtt part 2") << 0xA400 << 120 << QVector<quint16>{};
    QTest::newRow("mqtt part 3") << 0xA500 << 120 << QVector<quint16>{};
    QTest::newRow("mqtt topics") << 0xA600 << 120 << QVector<quint16>{};
    QTest::newRow("device information") << 0xA000 << 35 << QVector<quint16>{};
}

// Reads one whole block and checks it from three sides: against the row's head, for the device
// information against what modsim lists about itself, and against the values in the journaled
// reply.
void TestModsimSerial::blocksAnswerWithTheirContents()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QVector<quint16>, head);
    // The same arguments go to listModules() and to the running modsim. The uid and the model read
    // over the line are compared with the listed ones, so a seed given to just one of the two
    // would make them describe different modules.
    const QStringList identityArguments{QStringLiteral("--seed"), QStringLiteral("5"),
                                        QStringLiteral("--interface-mask"), QStringLiteral("0x91")};
    const QList<QJsonObject> listed = ModsimRun::listModules(identityArguments);
    QCOMPARE(listed.size(), 1);
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start(QStringList{QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"),
                                     QStringLiteral("modbus")} +
                         identityArguments));
    auto master = connectMaster(line.second());
    QVERIFY(master);
    auto reply = readRegisters(master.get(), start, count);
    QCOMPARE(reply->error(), QModbusDevice::NoError);
    const QVector<quint16> values = reply->result().values();
    QCOMPARE(values.size(), count);
    QCOMPARE(values.mid(0, head.size()), head);
    if (start == 0xA000) {
        QCOMPARE(values.at(1), quint16(0x5956));
        QCOMPARE(values.at(10), quint16(1));
        // The interface mask fills two registers with the high word first, so 0x91 is read as
        // 0x0000 and 0x0091.
        QCOMPARE(values.mid(16, 2), (QVector<quint16>{0x0000, 0x0091}));
        QByteArray uid;
        // Six registers make the 12 bytes of the uid, high byte first: a register of 0x1234 adds
        // 0x12 and then 0x34. The listed uid is hexadecimal text, hence the toHex() on the
        // comparison.
        for (int k = 26; k < 32; ++k) {
            uid.append(static_cast<char>(values.at(k) >> 8)).append(static_cast<char>(values.at(k) & 0xFF));
        }
        QCOMPARE(QString::fromLatin1(uid.toHex()), listed.first().value(QStringLiteral("uid")).toString());
        QByteArray model;
        // Registers 2 to 9 hold up to 16 characters in the same byte order. A shorter model is
        // padded with zero bytes, so the text is cut at the first zero before it is compared.
        for (int k = 2; k < 10; ++k) {
            model.append(static_cast<char>(values.at(k) >> 8)).append(static_cast<char>(values.at(k) & 0xFF));
        }
        QCOMPARE(QString::fromLatin1(model.left(model.indexOf('\0'))),
                 listed.first().value(QStringLiteral("model")).toString());
    }
    const QList<QJsonObject> sent = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("tx"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(valuesOf(sent.first()), values);
}

void TestModsimSerial::requestsOutsideTheBlocksGetExceptions_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    // An empty vector makes the row a read of count registers. Otherwise the row is a write whose
    // length comes from this vector, and count is not used.
    QTest::addColumn<QVector<quint16>>("written");
    QTest::addColumn<int>("exception");
    QTest::newRow("unknown range") << 0x1000 << 1 << QVector<quint16>{} << 2;
    // The block at 0x0515 has 10 registers and ends at 0x051E. Eleven registers would run on into
    // 0x051F, the command register, so the whole read is refused with code 2, illegal data
    // address.
    QTest::newRow("read across two blocks") << 0x0515 << 11 << QVector<quint16>{} << 2;
    QTest::newRow("read of the command register") << 0x051F << 1 << QVector<quint16>{} << 2;
    QTest::newRow("write to device information") << 0xA000 << 2 << QVector<quint16>{1, 2} << 2;
    // The address is right here and the value is not, which is why the code is 3, illegal data
    // value, and not 2.
    QTest::newRow("unknown command word") << 0x051F << 1 << QVector<quint16>{0x1234} << 3;
}

void TestModsimSerial::requestsOutsideTheBlocksGetExceptions()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QVector<quint16>, written);
    QFETCH(int, exception);
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start(
        {QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"), QStringLiteral("modbus")}));
    auto master = connectMaster(line.second());
    QVERIFY(master);
    auto reply = written.isEmpty() ? readRegisters(master.get(), start, count)
                                   : writeRegisters(master.get(), start, written);
    // The toolkit reports every exception reply as ProtocolError, whatever its code. A missing
    // reply would be TimeoutError, so this line tells a refusal from silence, and the next check
    // looks at the code.
    QCOMPARE(reply->error(), QModbusDevice::ProtocolError);
    // The exception PDU's data is its code. (isException() on a toolkit-made PDU trips
    // the undefined-behaviour sanitizer: the toolkit stores the code sign-extended.)
    QCOMPARE(reply->rawResult().data(), QByteArray(1, static_cast<char>(exception)));
    const QList<QJsonObject> sent = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("tx"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("exception")).toInt(), exception);
    // The toolkit's master sends a single value as write single register (0x06).
    const QList<QJsonObject> received = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().value(QStringLiteral("start")).toInt(), start);
    QCOMPARE(valuesOf(received.first()), written);
    // An exception reply carries the request's function with the top bit set: 0x03 comes back as
    // 0x83, 0x06 as 0x86 and 0x10 as 0x90. Taking the function from the rx entry makes the check
    // fit both reads and writes.
    QCOMPARE(sent.first().value(QStringLiteral("function")).toInt(),
             received.first().value(QStringLiteral("function")).toInt() | 0x80);
}

// Writes one set of values and commits it with 0x5A51, writes a second set over it without a
// commit, and restarts modsim with 0x5AA2. Both sets can be read back at once, but after the
// restart the first is there again.
void TestModsimSerial::writeShowsAtOnceAndOnlyCommittedSurvivesRestart()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    // The restart lasts 1500 ms, longer than the master's timeout of 1000 ms, so the read sent
    // during it ends with an error while modsim is still silent. Keep that order when changing
    // either number.
    QVERIFY(modsim.start({QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"),
                          QStringLiteral("modbus"), QStringLiteral("--restart-ms"), QStringLiteral("1500")}));
    auto master = connectMaster(line.second());
    QVERIFY(master);
    const QVector<quint16> can{1, 1, 7, 500};
    const QVector<quint16> uncommittedCan{1, 1, 9, 1000};
    QCOMPARE(writeRegisters(master.get(), 0xA200, can)->error(), QModbusDevice::NoError);
    QCOMPARE(readRegisters(master.get(), 0xA200, 4)->result().values(), can);
    QCOMPARE(writeRegisters(master.get(), 0x051F, {0x5A51})->error(), QModbusDevice::NoError);
    QCOMPARE(writeRegisters(master.get(), 0xA200, uncommittedCan)->error(), QModbusDevice::NoError);
    QCOMPARE(readRegisters(master.get(), 0xA200, 4)->result().values(), uncommittedCan);
    QCOMPARE(writeRegisters(master.get(), 0x051F, {0x5AA2})->error(), QModbusDevice::NoError);

    // Silent while it restarts: the request is neither answered nor journaled.
    QCOMPARE(readRegisters(master.get(), 0xA200, 4)->error(), QModbusDevice::TimeoutError);
    QVERIFY(modsim.waitForJournal(
        [](const QJsonObject &l) { return l.value(QStringLiteral("event")) == QLatin1String("restarted"); }));
    QCOMPARE(readRegisters(master.get(), 0xA200, 4)->result().values(), can);

    // Reduces the journal to one word per entry: the event's name where there is one, otherwise
    // the direction.
    QStringList sequence;
    for (const QJsonObject &entry : modsim.journal()) {
        sequence << (entry.contains(QStringLiteral("event")) ? entry.value(QStringLiteral("event")).toString()
                                                             : entry.value(QStringLiteral("dir")).toString());
    }
    // The order is part of the check. Commit and restart stand between their rx and tx, so the
    // command is acted on before its answer is journaled, and the restart command is still
    // answered. Between restart and restarted there is no second rx, which shows that the read
    // that timed out left no trace.
    QCOMPARE(sequence, (QStringList{"rx", "tx", "rx", "tx", "rx", "commit", "tx", "rx", "tx", "rx", "tx",
                                    "rx", "restart", "tx", "restarted", "rx", "tx"}));
}

void TestModsimSerial::mbpollReadsAndWritesAsSecondMaster()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start(
        {QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"), QStringLiteral("modbus")}));
    // Options shared by both calls: RTU, address 1, no parity, holding registers shown in
    // hexadecimal, and -1 for a single poll. Without -1 mbpoll would go on polling and
    // waitForFinished() would run into its limit.
    const QStringList common{QStringLiteral("-m"),    QStringLiteral("rtu"),  QStringLiteral("-a"),
                             QStringLiteral("1"),     QStringLiteral("-b"),   kPort,
                             QStringLiteral("-P"),    QStringLiteral("none"), QStringLiteral("-t"),
                             QStringLiteral("4:hex"), QStringLiteral("-1"),   QStringLiteral("-q")};
    QProcess mbpoll;
    // mbpoll counts references from 1: 0xA001 is register 0xA000.
    mbpoll.start(QStringLiteral("mbpoll"),
                 common + QStringList{QStringLiteral("-r"), QStringLiteral("0xA001"), QStringLiteral("-c"),
                                      QStringLiteral("35"), line.second()});
    QVERIFY(mbpoll.waitForFinished(10000));
    const QString readOutput = QString::fromLocal8Bit(mbpoll.readAllStandardOutput());
    // The printed number is mbpoll's reference in decimal. 0xA001 is 40961 and stands for the
    // block's first register, so 40962 is the register at index 1 and 40971 the one at index 10.
    // These are the same two values that the block test checks through the toolkit.
    QVERIFY2(readOutput.contains(QLatin1String("[40962]: \t0x5956")), qPrintable(readOutput));
    QVERIFY2(readOutput.contains(QLatin1String("[40971]: \t0x0001")), qPrintable(readOutput));

    // The values after the port name turn the call into a write of three registers, starting at
    // 0xA300. The QProcess can be used again because the first mbpoll has finished, which also
    // frees the port.
    mbpoll.start(QStringLiteral("mbpoll"),
                 common + QStringList{QStringLiteral("-r"), QStringLiteral("0xA301"), line.second(),
                                      QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0x0201")});
    QVERIFY(mbpoll.waitForFinished(10000));
    QCOMPARE(mbpoll.exitCode(), 0);
    const QList<QJsonObject> received = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.last().value(QStringLiteral("function")).toInt(), 0x10);
    QCOMPARE(received.last().value(QStringLiteral("start")).toInt(), 0xA300);
    QCOMPARE(valuesOf(received.last()), (QVector<quint16>{1, 1, 0x0201}));

    // Reads the values back through the other master, so that modsim's own journal is not the only
    // witness of mbpoll's write.
    auto master = connectMaster(line.second());
    QVERIFY(master);
    QCOMPARE(readRegisters(master.get(), 0xA300, 3)->result().values(), (QVector<quint16>{1, 1, 0x0201}));
}

void TestModsimSerial::rawFramesAndJournal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");   // the frame that ends what arrives
    QTest::addColumn<int>("noiseBytes");     // bytes before it
    QTest::addColumn<bool>("crcSpoiled");    // its CRC is wrong on purpose
    QTest::addColumn<int>("minimumDelayMs"); // between rx and tx in the journal
    QTest::addColumn<QString>("dropReason"); // journal event instead of rx/tx
    QTest::addColumn<int>("exception");      // the journaled reply's exception code, 0 for none
    // Requests and replies are literals with their CRC written out, so the rows do not lean on
    // LinePeer::withCrc(). This one asks address 1 for two registers at 0xA100; the reply below
    // has function 3, 4 data bytes, and the registers 1 and 3.
    const QByteArray readEth = QByteArray::fromHex("0103a1000002e7f7");
    const QByteArray ethHead = QByteArray::fromHex("01030400010003ebf2");
    const QStringList modbus{QStringLiteral("--start-in"), QStringLiteral("modbus")};
    QTest::newRow("toolkit engine") << modbus << readEth << ethHead << 0 << false << 0 << QString() << 0;
    QTest::newRow("raw engine") << modbus + QStringList{"--rtu-engine", "raw"} << readEth << ethHead << 0
                                << false << 0 << QString() << 0;
    // A write of one register with function 0x10: start 0x051F, count 1, 2 data bytes, value
    // 0x5A51. The reply repeats start and count but not the value.
    QTest::newRow("commit word") << modbus << QByteArray::fromHex("0110051f0001025a510a63")
                                 << QByteArray::fromHex("0110051f000130c3") << 0 << false << 0 << QString()
                                 << 0;
    QTest::newRow("exception on a chosen block")
        << modbus + QStringList{"--exception-block", "eth"} << readEth << QByteArray::fromHex("01830440f3")
        << 0 << false << 0 << QString() << 4;
    QTest::newRow("read of command register")
        << modbus << QByteArray::fromHex("0103051f0001b500") << QByteArray::fromHex("018302c0f1") << 0
        << false << 0 << QString() << 2;
    // The module contract lists 0x03 and 0x10 only: a strict module refuses
    // write single register, on either RTU engine, and keeps 0x10.
    const QByteArray commitAsWriteSingle = QByteArray::fromHex("0106051f5a51439c");
    const QByteArray illegalFunction = QByteArray::fromHex("01860183a0");
    QTest::newRow("strict refuses write single register")
        << modbus + QStringList{"--strict"} << commitAsWriteSingle << illegalFunction << 0 << false << 0
        << QString() << 1;
    QTest::newRow("strict refuses write single register, raw engine")
        << modbus + QStringList{"--strict", "--rtu-engine", "raw"} << commitAsWriteSingle << illegalFunction
        << 0 << false << 0 << QString() << 1;
    QTest::newRow("strict takes the commit word as write multiple registers")
        << modbus + QStringList{"--strict"} << QByteArray::fromHex("0110051f0001025a510a63")
        << QByteArray::fromHex("0110051f000130c3") << 0 << false << 0 << QString() << 0;
    // The row still names the proper reply. The test compares it without the last two bytes and
    // then requires that the CRC does not match.
    QTest::newRow("wrong crc") << modbus + QStringList{"--wrong-crc"} << readEth << ethHead << 0 << true << 0
                               << QString() << 0;
    QTest::newRow("garbage before the reply")
        << modbus + QStringList{"--garbage", "5"} << readEth << ethHead << 5 << false << 0 << QString() << 0;
    QTest::newRow("late answer") << modbus + QStringList{"--delay-ms", "150"} << readEth << ethHead << 0
                                 << false << 150 << QString() << 0;
    // 8 + 9 bytes at 11 bits and 9600 bit/s take 19.5 ms, plus 2 ms turnaround.
    QTest::newRow("paced") << modbus + QStringList{"--pace"} << readEth << ethHead << 0 << false << 21
                           << QString() << 0;
    QTest::newRow("silent") << modbus + QStringList{"--silent"} << readEth << QByteArray() << 0 << false << 0
                            << QStringLiteral("fault") << 0;
    // The request is readEth with its last byte changed from f7 to f8. It has to be dropped with
    // the reason "crc" and stay unanswered.
    QTest::newRow("request with wrong crc")
        << modbus + QStringList{"--rtu-engine", "raw"} << QByteArray::fromHex("0103a1000002e7f8")
        << QByteArray() << 0 << false << 0 << QStringLiteral("crc") << 0;
    // A request for address 10 while modsim is at 1. With both reply and dropReason empty the test
    // expects silence and an empty journal, unlike the rows where a dropped request leaves an
    // entry.
    QTest::newRow("another address") << modbus << QByteArray::fromHex("0a03a0000001a771") << QByteArray() << 0
                                     << false << 0 << QString() << 0;
}

// Sends one raw request and checks what arrives byte by byte, then the journal. The journal part
// ends in one of three ways: a single dropped entry, no entry at all, or one rx and one tx whose
// bytes, codes and times have to fit.
void TestModsimSerial::rawFramesAndJournal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(int, noiseBytes);
    QFETCH(bool, crcSpoiled);
    QFETCH(int, minimumDelayMs);
    QFETCH(QString, dropReason);
    QFETCH(int, exception);
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY2(modsim.start(QStringList{QStringLiteral("--serial"), line.first()} + arguments),
             qPrintable(modsim.output()));
    QSerialPort tool;
    QVERIFY(openRaw(&tool, line.second()));
    tool.write(request);
    QVERIFY(tool.waitForBytesWritten(1000));
    // The quiet time has to exceed the longest delay in the rows, which is 150 ms, or a late reply
    // would be taken for silence. Rows that expect nothing wait 300 ms, since they always use the
    // full time.
    const QByteArray received = collect(&tool, reply.isEmpty() ? 300 : 500);

    QCOMPARE(received.size(), noiseBytes + reply.size());
    const QByteArray frame = received.mid(noiseBytes);
    // The noise is cut off first and is checked for its length alone: with 5 bytes of garbage and
    // a reply of 9, 14 bytes arrive. The CRC is left out here so that a spoiled one does not hide
    // a difference in the contents.
    QCOMPARE(frame.left(frame.size() - 2), reply.left(reply.size() - 2));
    QCOMPARE(crcMatches(frame), !reply.isEmpty() && !crcSpoiled);

    const QList<QJsonObject> journal = modsim.journal();
    if (!dropReason.isEmpty()) {
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.first().value(QStringLiteral("event")).toString(), QStringLiteral("dropped"));
        QCOMPARE(journal.first().value(QStringLiteral("reason")).toString(), dropReason);
        QCOMPARE(journal.first().value(QStringLiteral("raw")).toString(),
                 QString::fromLatin1(request.toHex()));
        return;
    }
    if (reply.isEmpty()) {
        QVERIFY(journal.isEmpty());
        return;
    }
    const QList<QJsonObject> rx = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
    const QList<QJsonObject> tx = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("tx"));
    QCOMPARE(rx.size(), 1);
    QCOMPARE(tx.size(), 1);
    QCOMPARE(rx.first().value(QStringLiteral("raw")).toString(), QString::fromLatin1(request.toHex()));
    // The tx entry is compared with everything that arrived, so garbage and a wrong CRC have to be
    // journaled just as they went out on the line.
    QCOMPARE(tx.first().value(QStringLiteral("raw")).toString(), QString::fromLatin1(received.toHex()));
    QCOMPARE(rx.first().value(QStringLiteral("function")).toInt(), static_cast<quint8>(request.at(1)));
    // A reply that is not an exception may lack this key: toInt() then gives 0, the value the rows
    // use for none.
    QCOMPARE(tx.first().value(QStringLiteral("exception")).toInt(), exception);
    const QDateTime rxTime =
        QDateTime::fromString(rx.first().value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    const QDateTime txTime =
        QDateTime::fromString(tx.first().value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    // This check must come before the difference is taken. For an invalid time msecsTo() gives 0,
    // and a row with a minimum delay of 0 would pass without having compared anything.
    QVERIFY(rxTime.isValid() && txTime.isValid());
    QVERIFY2(rxTime.msecsTo(txTime) >= minimumDelayMs, qPrintable(QString::number(rxTime.msecsTo(txTime))));
}

// Floods modsim with random bytes in both protocols and checks after each flood that it still
// understands a proper message: the switch command in the first case, a register read in the
// second.
void TestModsimSerial::noiseOnTheLineLeavesItAnswering()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start(
        {QStringLiteral("--serial"), line.first(), QStringLiteral("--rtu-engine"), QStringLiteral("raw")}));
    QSerialPort tool;
    QVERIFY(openRaw(&tool, line.second()));
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(20261217);
    // Sends 40 bursts of 1 to 699 bytes, as the upper bound is not included. The lambda shares the
    // generator, so the second call sends different noise. A QVERIFY that fails in here leaves
    // just the lambda, though the test is still marked as failed.
    auto sendNoise = [&]() {
        for (int k = 0; k < 40; ++k) {
            QByteArray noise(static_cast<int>(random.bounded(1, 700)), Qt::Uninitialized);
            for (char &c : noise) {
                c = static_cast<char>(random.bounded(256));
            }
            tool.write(noise);
            QVERIFY(tool.waitForBytesWritten(1000));
        }
        QTest::qWait(100); // the line goes quiet, so the next frame starts clean
    };
    sendNoise(); // in the ASCII protocol
    tool.write(switchCommand('0', '1'));
    QVERIFY(modsim.waitForJournal([](const QJsonObject &l) {
        return l.value(QStringLiteral("event")) == QLatin1String("mode-switch");
    }));
    collect(&tool, 100);
    sendNoise(); // in Modbus RTU
    // Clears whatever the noise may have brought back. The next collect() is compared with one
    // exact reply, so leftover bytes would make it fail.
    collect(&tool, 100);
    tool.write(QByteArray::fromHex("0103a1000002e7f7"));
    QCOMPARE(collect(&tool), QByteArray::fromHex("01030400010003ebf2"));
    QVERIFY(modsim.isRunning());
}

void TestModsimSerial::switchCommandInModbusModeIsHarmless()
{
    // The tool sends the command before every connection, also to a module already switched.
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start(
        {QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"), QStringLiteral("modbus")}));
    // The second round sends the command to a module that has already served a master, not just to
    // one that was started in Modbus mode.
    for (int round = 0; round < 2; ++round) {
        {
            QSerialPort tool;
            QVERIFY(openRaw(&tool, line.second()));
            tool.write(switchCommand('0', '1'));
            QVERIFY(tool.waitForBytesWritten(1000));
        }
        // The pause lets the line go quiet, so that modsim does not take the command's bytes and
        // the master's first request for one frame.
        QTest::qWait(100);
        auto master = connectMaster(line.second());
        QVERIFY(master);
        QCOMPARE(readRegisters(master.get(), 0xA000, 35)->result().value(1), quint16(0x5956));
    }
}

void TestModsimSerial::profileSetsIdentityAndRegisters()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("profile.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One block is named by word and one by its start address in hexadecimal, so both spellings
    // are tried. The uart list has 6 values for a block of 10 registers.
    file.write(R"({"model": "ZT-PROFILE", "interfaceMask": "0x81",
                   "blocks": {"uart": [1, 1, 5, 2, 2, 1152], "A200": [1, 1, 3, 125]}})");
    // Closing writes the buffered text to disk. It has to happen before listModules() and the
    // running modsim read the profile.
    file.close();
    const QList<QJsonObject> listed = ModsimRun::listModules({QStringLiteral("--profile"), path});
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().value(QStringLiteral("model")).toString(), QStringLiteral("ZT-PROFILE"));
    QCOMPARE(listed.first().value(QStringLiteral("interfaceMask")).toInt(), 0x81);

    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start({QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"),
                          QStringLiteral("modbus"), QStringLiteral("--profile"), path}));
    auto master = connectMaster(line.second());
    QVERIFY(master);
    // The first six registers come from the profile; the last four, 0, 1000, 0 and 0, are not in
    // it and show that a short list leaves the rest of the block at other values.
    QCOMPARE(readRegisters(master.get(), 0x0515, 10)->result().values(),
             (QVector<quint16>{1, 1, 5, 2, 2, 1152, 0, 1000, 0, 0}));
    QCOMPARE(readRegisters(master.get(), 0xA200, 4)->result().values(), (QVector<quint16>{1, 1, 3, 125}));
    const QVector<quint16> info = readRegisters(master.get(), 0xA000, 35)->result().values();
    // The model as register values, two characters each: 0x5A54 is "ZT", 0x2D50 is "-P", and so on
    // to 0x4C45, "LE". Ten characters fill five registers, and the sixth is zero and ends the
    // text.
    QCOMPARE(info.mid(2, 6), (QVector<quint16>{0x5A54, 0x2D50, 0x524F, 0x4649, 0x4C45, 0x0000}));
    QCOMPARE(info.mid(16, 2), (QVector<quint16>{0x0000, 0x0081}));
}

void TestModsimSerial::endsWhenTheLineGoesAway_data()
{
    QTest::addColumn<QString>("startIn");
    QTest::newRow("ascii") << QStringLiteral("ascii");
    QTest::newRow("modbus") << QStringLiteral("modbus");
}

// Takes the line away from a running modsim, once per protocol, and expects it to end by itself
// within 5 seconds with the result 1. No request is sent, so modsim has to notice the loss while
// it is idle.
void TestModsimSerial::endsWhenTheLineGoesAway()
{
    QFETCH(QString, startIn);
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    ModsimRun modsim;
    QVERIFY(modsim.start({QStringLiteral("--serial"), line.first(), QStringLiteral("--start-in"), startIn}));
    line.close();
    QCOMPARE(modsim.waitForExit(5000), 1);
}

// Runs the slots with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModsimSerial)
#include "tst_modsim_serial.moc"
