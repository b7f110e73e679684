// confdevctl against a simulated module on a serial line (modsim --serial on
// a socat pseudo-terminal pair): the mode switch, the reads in the window's
// order, a verified write of the module's address, the restart.
#include "ctlrun.h"
#include "simulatedserialmodule.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// "3@a000" / "16@515[..,7,..]" for each request the module received.
QStringList describe(const QList<QJsonObject> &requests)
{
    // The function number is printed in decimal and the start register in lower-case hex without a
    // prefix, so function 3 at 0xA000 becomes "3@a000" and function 16 at 0x0515 becomes "16@515".
    // The order of the journal is kept, which lets callers compare the result with a whole
    // expected sequence.
    QStringList parts;
    for (const QJsonObject &line : requests) {
        QString part = QStringLiteral("%1@%2")
                           .arg(line.value(QStringLiteral("function")).toInt())
                           .arg(line.value(QStringLiteral("start")).toInt(), 0, 16);
        const QJsonArray values = line.value(QStringLiteral("values")).toArray();
        // The first value is shown just for start 0x051F, where it tells what was commanded:
        // 0x5A51 there gives "16@51f=5a51". Qt returns an undefined value for an index past the
        // end of an array, so a request without values would print "=0" here.
        if (line.value(QStringLiteral("start")).toInt() == 0x051F) {
            part += QStringLiteral("=%1").arg(values.at(0).toInt(), 0, 16);
        }
        parts << part;
    }
    return parts;
}

} // namespace

// Each test drives the real command line program over a pseudo-terminal pair: confdevctl opens the
// first end and the simulated module the second. Results are judged from two sides, the program's
// exit code and output, and the module's own journal of requests and events.
class TestConfdevctlSerial : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readShouldSwitchAModuleStillInAsciiAndReadIt();
    void setShouldWriteCommitAndVerifyTheAddress();
    void setShouldRecordItsWritesInTheHistory_data();
    void setShouldRecordItsWritesInTheHistory();
    void aSilentModuleShouldEndWithFour();
    void aPortThatCannotBeOpenedShouldEndWithFive();

private:
    bool startModule(const QStringList &extra = {});
    QStringList target(const QStringList &extra = {}) const;

    // Declared before the module on purpose to be kept: members are destroyed in reverse order, so
    // the module that uses the second end goes before the pair itself.
    std::unique_ptr<TestSupport::PtyPair> pty;
    std::unique_ptr<SimulatedSerialModule> module;
};

void TestConfdevctlSerial::init()
{
    // Qt Test calls this before each test function and each data row, so no journal or line state
    // carries over. A failed check here stops the test function from running.
    pty = std::make_unique<TestSupport::PtyPair>();
    QVERIFY(pty->isReady());
}

void TestConfdevctlSerial::cleanup()
{
    // The module was given one end of the pair, so it has to be gone before the pair is torn down.
    module.reset();
    pty.reset();
}

// Returns a bool for the caller to check, since QVERIFY leaves a function with a plain return and
// cannot be used in one that has a result.
bool TestConfdevctlSerial::startModule(const QStringList &extra)
{
    // The fixed options come first and the extra ones are appended. With this mask the read test
    // expects an mqtt block and no can block, so changing the mask changes the list of reads as
    // well.
    module = std::make_unique<SimulatedSerialModule>(
        pty->second(),
        QStringList{QStringLiteral("--interface-mask"), QStringLiteral("0x81"),
                    QStringLiteral("--restart-ms"), QStringLiteral("300"), QStringLiteral("--strict")} +
            extra);
    return module->isReady();
}

QStringList TestConfdevctlSerial::target(const QStringList &extra) const
{
    // The address stays 1 in each call, even in the reread that follows a committed change to 7.
    // The options are placed after the command name, and the extra ones come last.
    return QStringList{QStringLiteral("--serial"),  pty->first(),
                       QStringLiteral("--baud"),    QStringLiteral("9600"),
                       QStringLiteral("--address"), QStringLiteral("1")} +
           extra;
}

void TestConfdevctlSerial::readShouldSwitchAModuleStillInAsciiAndReadIt()
{
    QVERIFY(startModule());
    const CtlRun read = CtlRun::run(
        QStringList{QStringLiteral("read"), QStringLiteral("--format"), QStringLiteral("json")} + target());
    QVERIFY2(read.exitCode == 0, qPrintable(read.summary()));
    const QJsonObject document = QJsonDocument::fromJson(read.out.toUtf8()).object();
    QCOMPARE(document.value("uart").toObject().value("address").toInt(), 1);
    // The block still names ASCII although the line was switched for this very read: the switch
    // changes how the module talks now, not the protocol it has stored.
    QCOMPARE(document.value("uart").toObject().value("protocol").toString(), QStringLiteral("zt-ascii"));
    QVERIFY(document.contains(QStringLiteral("mqtt")));
    QVERIFY(!document.contains(QStringLiteral("can")));
    QCOMPARE(module->events(QStringLiteral("mode-switch")).size(), 1);
    // The complete list is compared, so an additional, missing or reordered read fails the test.
    // The set test relies on the same count of seven.
    QCOMPARE(describe(module->requests()),
             (QStringList{"3@a000", "3@515", "3@a100", "3@a300", "3@a400", "3@a500", "3@a600"}));
}

void TestConfdevctlSerial::setShouldWriteCommitAndVerifyTheAddress()
{
    QVERIFY(startModule());
    const CtlRun set = CtlRun::run(QStringList{QStringLiteral("set")} + target() +
                                   QStringList{QStringLiteral("uart.address=7")});
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    // The report has one line for each block with padding between name and result, hence the " +"
    // in the patterns. A block without a change must be reported as unchanged and not be written.
    QVERIFY(set.out.contains(QRegularExpression(QStringLiteral("uart +written and verified"))));
    QVERIFY(set.out.contains(QRegularExpression(QStringLiteral("eth +unchanged"))));
    const QList<QJsonObject> requests = module->requests();
    // The set starts with seven reads, which mid(7) skips. What is left is the write of the block,
    // the commit through 0x051F and the read that verifies it, in that order.
    QCOMPARE(describe(requests).mid(7).join(QLatin1Char(' ')), QStringLiteral("16@515 16@51f=5a51 3@515"));
    // Index 7 is the first request after the seven reads, the write at 0x0515. Its third value
    // belongs to register 0x0517, which holds the address.
    QCOMPARE(requests.at(7).value(QStringLiteral("values")).toArray().at(2).toInt(), 7);
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 1);

    // The command register is written as it is: no switch, the line is in Modbus RTU.
    const CtlRun restart =
        CtlRun::run(QStringList{QStringLiteral("restart")} + target({QStringLiteral("--no-switch")}));
    QVERIFY2(restart.exitCode == 0, qPrintable(restart.summary()));
    // A successful restart command does not tell that the module is back, so the reread waits for
    // the journal entry. The limit of 5000 leaves ample room over the 300 given to --restart-ms.
    QVERIFY(module->waitFor(
        [](const QList<QJsonObject> &journal) {
            for (const QJsonObject &line : journal) {
                if (line.value(QStringLiteral("event")).toString() == QLatin1String("restarted")) {
                    return true;
                }
            }
            return false;
        },
        5000));
    // Back in the protocol its committed block names (ASCII): switched again,
    // it holds the committed address.
    const CtlRun reread = CtlRun::run(
        QStringList{QStringLiteral("read"), QStringLiteral("--format"), QStringLiteral("json")} + target());
    QVERIFY2(reread.exitCode == 0, qPrintable(reread.summary()));
    QCOMPARE(QJsonDocument::fromJson(reread.out.toUtf8())
                 .object()
                 .value("uart")
                 .toObject()
                 .value("address")
                 .toInt(),
             7);
    // Once by the set, once after the restart.
    QCOMPARE(module->events(QStringLiteral("mode-switch")).size(), 2);
}

void TestConfdevctlSerial::setShouldRecordItsWritesInTheHistory_data()
{
    QTest::addColumn<QByteArray>("historyBefore"); // empty: no file yet
    // Used as a yes or no: the test looks for a fixed text in standard error and compares its
    // presence with whether this column is filled.
    QTest::addColumn<QString>("expectedWarning");  // empty: none
    QTest::addColumn<int>("expectedRows");
    QTest::newRow("created on first use") << QByteArray() << QString() << 2;
    // A run of 'x' does not begin with the SQLite header, so the file exists but cannot be used as
    // a database. The set must still succeed, with a warning and no rows.
    QTest::newRow("file that is no database")
        << QByteArray(4096, 'x') << QStringLiteral("warning: the change was not recorded") << 0;
}

// The module is written whatever the history file is like; the password
// reaches the module but never the history.
void TestConfdevctlSerial::setShouldRecordItsWritesInTheHistory()
{
    QFETCH(QByteArray, historyBefore);
    QFETCH(QString, expectedWarning);
    QFETCH(int, expectedRows);
    QVERIFY(startModule());
    // A new folder for each data row, shared by the two runs below, so that the history command
    // finds what the set recorded.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The inner scope closes the file, and so flushes it, before confdevctl starts. An empty value
    // creates nothing, which leaves the first row without a history file.
    if (!historyBefore.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("history.sqlite")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(historyBefore);
    }
    const CtlRun set = CtlRun::run(QStringList{QStringLiteral("set")} + target() +
                                       QStringList{QStringLiteral("uart.address=7"),
                                                   QStringLiteral("mqtt.serverType=generic"),
                                                   QStringLiteral("mqtt.password=Top-Secret-9")},
                                   folder.path());
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    // Three settings are given but two blocks change, as both mqtt settings lie in the same block:
    // one commit for uart and one for mqtt.
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 2);
    QCOMPARE(set.err.contains(QLatin1String("warning: the change was not recorded")),
             !expectedWarning.isEmpty());

    const CtlRun history = CtlRun::run(
        {QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")}, folder.path());
    // Without a usable database the history command ends with 3, and there is no JSON to look
    // into.
    if (expectedRows == 0) {
        QCOMPARE(history.exitCode, 3);
        return;
    }
    QVERIFY2(history.exitCode == 0, qPrintable(history.summary()));
    QVERIFY(!history.out.contains(QLatin1String("Top-Secret-9")));
    const QJsonArray rows = history.jsonList(QStringLiteral("changes"));
    QCOMPARE(rows.size(), expectedRows);
    const QJsonObject uart = rows.at(0).toObject();
    QCOMPARE(uart.value("block").toString(), QStringLiteral("uart"));
    QCOMPARE(uart.value("program").toString(), QStringLiteral("command line"));
    // The recorded address is the one the module was reached at, 1, not the 7 that this change
    // wrote.
    QCOMPARE(uart.value("transport").toString(), QStringLiteral("serial %1 address 1").arg(pty->first()));
    // Objects with numbers, not JSON inside strings.
    QCOMPARE(uart.value("before").toObject().value("address"), QJsonValue(1));
    QCOMPARE(uart.value("after").toObject().value("address"), QJsonValue(7));
    QCOMPARE(uart.value("commit").toString(), QStringLiteral("committed"));
    QCOMPARE(uart.value("readBack").toString(), QStringLiteral("verified"));
    const QJsonObject mqtt = rows.at(1).toObject();
    QCOMPARE(mqtt.value("block").toString(), QStringLiteral("mqtt"));
    // The history tells that the password changed without telling its value.
    QCOMPARE(mqtt.value("after").toObject().value("password").toString(), QStringLiteral("changed"));
    // The raw file is searched as well, because a clean listing could come from hiding the value
    // on output while it is stored on disk.
    QFile file(folder.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Top-Secret-9"));
}

void TestConfdevctlSerial::aSilentModuleShouldEndWithFour()
{
    // The module starts in Modbus and confdevctl is told not to switch, so the first thing to go
    // unanswered is the device information read. With a switch in front, the time-out could arise
    // at another step.
    QVERIFY(
        startModule({QStringLiteral("--start-in"), QStringLiteral("modbus"), QStringLiteral("--silent")}));
    const CtlRun read =
        CtlRun::run(QStringList{QStringLiteral("read")} + target({QStringLiteral("--no-switch")}));
    QCOMPARE(read.exitCode, 4);
    QVERIFY2(read.err.contains(QLatin1String("device information: time-out")), qPrintable(read.err));
}

void TestConfdevctlSerial::aPortThatCannotBeOpenedShouldEndWithFive()
{
    // The folder does not exist, so opening fails whatever the rights of the user. No module is
    // started, as the run must end with 5 before a device matters.
    const CtlRun read = CtlRun::run({QStringLiteral("read"), QStringLiteral("--serial"),
                                     QStringLiteral("/nonexistent/ttyCTL"), QStringLiteral("--address"),
                                     QStringLiteral("1")});
    QCOMPARE(read.exitCode, 5);
    QVERIFY2(read.err.contains(QLatin1String("cannot open /nonexistent/ttyCTL")), qPrintable(read.err));
}

// Runs on QCoreApplication, so the test needs no display. The moc output is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestConfdevctlSerial)
#include "tst_confdevctl_serial.moc"
