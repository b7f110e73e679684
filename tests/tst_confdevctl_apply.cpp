// confdevctl apply against six simulated Ethernet modules (modsim --udp) on a
// segment of the private network: a sheet with a problem writes nothing, a
// good one writes exactly the changed blocks with their commits (modsim's
// journal), the report says what happened row by row, and the history
// keeps every write without its secrets.
#include "ctlrun.h"
#include "journalvalues.h"
#include "prj/document/csvsheet.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The ids of a simulated set follow from its seed, so each set started here has a seed of its own.
const int kSeed = 7;
const int kFaultySeed = 9;
const int kSlowSeed = 11;
const int kSlowModuleCount = 6;
const int kBusySeed = 13;
const int kBusyModuleCount = 2;
// Longer than a third of a request's time-out: five such exchanges (the
// MQTT write and its commit) took longer than the whole time-out.
const QString kBusyMs = QStringLiteral("300");
const int kLongestRunMs = 120000;
const int kModuleCount = 6;
// The additional sets start with the same default addresses as the six shared modules, so they run
// on another segment.
const int kFaultySegment = 2;
// Block numbers as answeredValues() takes them. writesOf() names the same blocks in lower-case
// hexadecimal: 0xA100 shows up as "write a100".
const int kEthernetBlock = 0xA100;
const int kMqttTextBlock = 0xA500;
const QString kWait = QStringLiteral("500");

// One changed MQTT setting is enough to send all four blocks, followed by a single commit for them
// together.
const QStringList kMqttWrites = {"write a300", "write a400", "write a500", "write a600", "commit"};

// One row of a table printed for people: its cells, split where two spaces or more part them.
QStringList cellsOf(const QString &line)
{
    // Single spaces stay inside a cell: "uart   written and verified" gives "uart" and "written
    // and verified".
    return line.split(QRegularExpression(QStringLiteral("\\s{2,}")));
}

// The table's rows below its header.
QList<QStringList> tableRows(const QString &text)
{
    QList<QStringList> rows;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to pass over the header; text with a header alone, or none at all, gives an
    // empty list.
    for (int k = 1; k < lines.size(); ++k) {
        rows.append(cellsOf(lines.at(k)));
    }
    return rows;
}

// The report's rows by uid: the header's keys to the cells.
QMap<QString, QMap<QString, QString>> reportRows(const QString &path)
{
    QFile file(path);
    QMap<QString, QMap<QString, QString>> rows;
    CsvSheet sheet;
    ConfigProblem problem;
    // A report that is missing or cannot be parsed gives an empty map, so the callers' checks on
    // keys, size or results fail.
    if (!file.open(QIODevice::ReadOnly) || !CsvSheet::parse(file.readAll(), &sheet, &problem)) {
        return rows;
    }
    for (const CsvSheet::Row &row : sheet.rows()) {
        QMap<QString, QString> cells;
        for (int column = 0; column < sheet.header().size(); ++column) {
            // The row must have a cell for each column of the header, since at() takes no index
            // past the end.
            cells.insert(sheet.header().at(column), row.cells.at(column));
        }
        // Two rows with one uid would leave only the later one. The map is sorted by uid, so
        // callers compare keys without regard to the order of the report.
        rows.insert(cells.value(QStringLiteral("uid")), cells);
    }
    return rows;
}

// The lines where the problem table names an error.
QStringList errorLines(const QString &text)
{
    // The anchor counts only lines that begin with the severity, not those that mention an error
    // further on.
    return text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^error ")));
}

} // namespace

// Runs the built confdevctl as a separate process against six modules that live as long as the
// whole class. They keep what is written to them, and Qt runs the functions in the order of
// declaration, so a new test that writes can change what later ones find. The journal is never
// emptied either: a test that reads the shared one notes its size first and looks only at the
// lines after that.
class TestConfdevctlApply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aSheetWithAProblemShouldWriteNothing_data();
    void aSheetWithAProblemShouldWriteNothing();
    void aGoodSheetShouldWriteOnlyTheChangesAndVerifyThem();
    void aModuleThatKeepsItsOldValuesShouldBeAMismatch();
    void aSpreadsheetsSemicolonSheetShouldApply();
    void historyShouldKeepEveryWriteWithoutSecrets();
    void anInterruptShouldFinishTheModulesInHandAndLeaveTheRestNotDone_data();
    void anInterruptShouldFinishTheModulesInHandAndLeaveTheRestNotDone();
    void aModuleTakingOneRequestAtATimeShouldBeReadWrittenAndVerified();

private:
    // Valid only after initTestCase() has started the modules, and for an index below
    // kModuleCount; before that the list is empty.
    QString uid(int index) const { return modules.uids().at(index); }
    QString writeSheet(const QString &name, const QByteArray &bytes);
    CtlRun apply(const QStringList &arguments, const QString &workingFolder = QString()) const;

    UdpModules modules;
    // Holds the sheets and reports of the tests and is the default working folder of apply(). It
    // is removed together with the test object.
    QTemporaryDir folder;
};

void TestConfdevctlApply::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(folder.isValid());
    // A failure here keeps Qt from running the test functions at all, so none of them meets an
    // empty list of uids.
    QVERIFY2(modules.start(kModuleCount, kSeed, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
}

void TestConfdevctlApply::init()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
}

QString TestConfdevctlApply::writeSheet(const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    // A short write counts as a failure, so half a sheet is never handed on; the caller gets an
    // empty path instead. Opening for writing also empties an older file of the same name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    // The file is closed when the function returns, so the program started next finds all the
    // bytes on disk.
    return file.fileName();
}

// The fixed options come first, so callers pass the sheet and then what is special to their run,
// such as --dry-run or --report.
CtlRun TestConfdevctlApply::apply(const QStringList &arguments, const QString &workingFolder) const
{
    // The history file lands in the working folder (CtlRun): the test's own, not wherever the test was
    // started.
    return CtlRun::run(QStringList{QStringLiteral("apply"), QStringLiteral("--wait"), kWait} + arguments,
                       workingFolder.isEmpty() ? folder.path() : workingFolder);
}

// Five of the six modules, each row with its own IP and client id; one
// cell changed per case makes the problem. The sixth module (192.168.1.15)
// stays out of the sheet. Rows are numbered as the spreadsheet shows them.
void TestConfdevctlApply::aSheetWithAProblemShouldWriteNothing_data()
{
    QTest::addColumn<int>("module");   // the data row changed: 0 is sheet row 2
    QTest::addColumn<int>("column");   // 0 uid, 1 eth.ip
    QTest::addColumn<QString>("cell"); // {uid0}: the first module's uid
    QTest::addColumn<int>("problemRow");
    QTest::addColumn<QString>("problemColumn");
    QTest::newRow("duplicate IP inside the sheet") << 2 << 1 << "192.168.1.40" << 4 << "eth.ip";
    QTest::newRow("IP of the module outside the sheet") << 3 << 1 << "192.168.1.15" << 5 << "eth.ip";
    // The uid has the full 24 hex digits, so what is wrong with it is that no module answers to
    // it.
    QTest::newRow("unknown uid") << 4 << 0 << "0123456789abcdef01234567" << 6 << "uid";
    QTest::newRow("bad value") << 1 << 1 << "192.168.1" << 3 << "eth.ip";
    QTest::newRow("duplicate uid") << 4 << 0 << "{uid0}" << 6 << "uid";
    QTest::newRow("loopback IP") << 2 << 1 << "127.0.0.1" << 4 << "eth.ip";
    QTest::newRow("broadcast of the module's subnet") << 3 << 1 << "192.168.1.255" << 5 << "eth.ip";
}

void TestConfdevctlApply::aSheetWithAProblemShouldWriteNothing()
{
    QFETCH(int, module);
    QFETCH(int, column);
    QFETCH(QString, cell);
    QFETCH(int, problemRow);
    QFETCH(QString, problemColumn);
    QByteArray sheet = "uid,eth.ip,mqtt.clientId\n";
    for (int index = 0; index < kModuleCount - 1; ++index) {
        QStringList cells{uid(index), QStringLiteral("192.168.1.%1").arg(40 + index),
                          QStringLiteral("cell-%1").arg(index)};
        if (index == module) {
            // Only the duplicate uid case holds the placeholder; the other cells pass through
            // replace() as they are.
            cells[column] = QString(cell).replace(QStringLiteral("{uid0}"), uid(0));
        }
        sheet += cells.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    const int before = modules.journal().size();

    const CtlRun run = apply({writeSheet(QStringLiteral("problem.csv"), sheet)});
    // Exit code 2 is a sheet refused before writing. The other tests here expect 1 when some
    // module was not brought to its values, and 0 when all went well.
    QVERIFY2(run.exitCode == 2, qPrintable(run.summary()));
    const QStringList errors = errorLines(run.err);
    // Exactly one line: a duplicate is reported once, not at both of its rows, and the good rows
    // bring no errors of their own.
    QVERIFY2(errors.size() == 1, qPrintable(run.err));
    // Severity, sheet row and column are compared; the wording of the message after them is left
    // open.
    QCOMPARE(cellsOf(errors.constFirst()).mid(0, 3),
             (QStringList{QStringLiteral("error"), QString::number(problemRow), problemColumn}));
    QVERIFY2(run.err.contains(QLatin1String("nothing written")), qPrintable(run.err));
    const QList<QJsonObject> lines = modules.journal().mid(before);
    // All six modules are checked, those with good rows included: one bad cell holds back the
    // whole sheet.
    for (const QString &each : modules.uids()) {
        QCOMPARE(writesOf(lines, each), QStringList());
    }
}

void TestConfdevctlApply::aGoodSheetShouldWriteOnlyTheChangesAndVerifyThem()
{
    // An empty cell leaves its setting alone. The first row asks for a new address and nothing
    // else, while the fourth changes three settings that lie in three different blocks.
    const QString sheet =
        writeSheet(QStringLiteral("good.csv"),
                   QStringLiteral("uid,eth.ip,mqtt.clientId,can.address,uart.baud,mqtt.password\n"
                                  "%1,192.168.1.50,,,,\n"
                                  "%2,,line-b,,,\n"
                                  "%3,,,21,19200,\n"
                                  "%4,192.168.1.53,line-d,23,,\n"
                                  "%5,,,,,new-secret-4\n")
                       .arg(uid(0), uid(1), uid(2), uid(3), uid(4))
                       .toUtf8());
    // The table prints client ids in quotation marks, but numbers and addresses without them.
    const auto quoted = [](const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    // Modules come in the order of the sheet, but the settings of one module do not follow its
    // columns: uart comes before can, can before eth and eth before mqtt. The password row shows
    // that there is a change, never a value.
    const QList<QStringList> changes = {
        {uid(0), "eth.ip", "192.168.1.10", "192.168.1.50"},
        {uid(1), "mqtt.clientId", quoted("zt-" + uid(1)), quoted("line-b")},
        {uid(2), "uart.baud", "9600", "19200"},
        {uid(2), "can.address", "1", "21"},
        {uid(3), "can.address", "1", "23"},
        {uid(3), "eth.ip", "192.168.1.13", "192.168.1.53"},
        {uid(3), "mqtt.clientId", quoted("zt-" + uid(3)), quoted("line-d")},
        {uid(4), "mqtt.password", "(hidden)", "changed"},
    };
    // The uart, can and eth blocks each have a commit of their own, while the MQTT blocks share
    // one. The fourth module thus shows a200, commit, a100, commit and then the five MQTT entries.
    const QMap<QString, QStringList> writes = {
        {uid(0), {"write a100", "commit"}},
        {uid(1), kMqttWrites},
        {uid(2), {"write 515", "commit", "write a200", "commit"}},
        {uid(3), QStringList{"write a200", "commit", "write a100", "commit"} + kMqttWrites},
        {uid(4), kMqttWrites},
    };
    const QMap<QString, QString> blocks = {
        {uid(0), "eth"}, {uid(1), "mqtt"}, {uid(2), "uart can"}, {uid(3), "can eth mqtt"}, {uid(4), "mqtt"}};
    int before = modules.journal().size();

    // The dry run has to come before the real one: its table lists old against new values, and
    // once the sheet is applied there is no difference left to list.
    const CtlRun dryRun = apply({sheet, QStringLiteral("--dry-run")});
    QVERIFY2(dryRun.exitCode == 0, qPrintable(dryRun.summary()));
    QCOMPARE(tableRows(dryRun.out), changes);
    for (const QString &each : modules.uids()) {
        QCOMPARE(writesOf(modules.journal().mid(before), each), QStringList());
    }

    const QString report = folder.filePath(QStringLiteral("good-report.csv"));
    const CtlRun first = apply({sheet, QStringLiteral("--report"), report});
    QVERIFY2(first.exitCode == 0, qPrintable(first.summary()));
    QList<QJsonObject> lines = modules.journal().mid(before);
    for (const QString &each : modules.uids()) {
        // The sixth module has no entry in writes, so value() gives an empty list and the module
        // must not have been written to.
        QCOMPARE(writesOf(lines, each), writes.value(each));
    }
    const auto rows = reportRows(report);
    // Both key lists are sorted by uid, so this checks which modules the report covers and not the
    // order of its rows.
    QCOMPARE(rows.keys(), QStringList(blocks.keys()));
    for (const QString &each : blocks.keys()) {
        QCOMPARE(rows.value(each).value(QStringLiteral("result")), QStringLiteral("verified"));
        QCOMPARE(rows.value(each).value(QStringLiteral("blocksWritten")), blocks.value(each));
        QCOMPARE(rows.value(each).value(QStringLiteral("differences")), QString());
    }
    // Read back after the commits: what the modules answered is what the sheet asked for.
    QCOMPARE(ipAt(answeredValues(lines, uid(0), kEthernetBlock), 3), QStringLiteral("192.168.1.50"));
    QCOMPARE(textAt(answeredValues(lines, uid(1), kMqttTextBlock), 0), QStringLiteral("line-b"));
    // The search is for a prefix of the password, so a value cut short in the output would be
    // found as well.
    QVERIFY2(!first.out.contains(QLatin1String("new-secret")) &&
                 !first.err.contains(QLatin1String("new-secret")),
             qPrintable(first.summary()));

    // The same sheet once more: the modules now hold its values, so no block may be written, not
    // even for the row that sets only a password.
    before = modules.journal().size();
    const CtlRun second = apply({sheet, QStringLiteral("--report"), report});
    QVERIFY2(second.exitCode == 0, qPrintable(second.summary()));
    lines = modules.journal().mid(before);
    for (const QString &each : modules.uids()) {
        QCOMPARE(writesOf(lines, each), QStringList());
    }
    const auto again = reportRows(report);
    QCOMPARE(again.keys(), QStringList(blocks.keys()));
    for (const auto &row : again) {
        QCOMPARE(row.value(QStringLiteral("result")), QStringLiteral("unchanged"));
        QCOMPARE(row.value(QStringLiteral("blocksWritten")), QString());
    }
}

// A module on the second segment acknowledges every Ethernet write and
// keeps its old values; the module beside it in the sheet goes through.
void TestConfdevctlApply::aModuleThatKeepsItsOldValuesShouldBeAMismatch()
{
    UdpModules faulty;
    QVERIFY2(faulty.start(1, kFaultySeed,
                          {QStringLiteral("--interface-mask"), QStringLiteral("0xff"),
                           QStringLiteral("--unwritten-block"), QStringLiteral("eth")},
                          kFaultySegment),
             qPrintable(faulty.errorText()));
    const QString liar = faulty.uids().constFirst();
    // Each row fills just one of the two settings, so the faulty module gets an address and the
    // other one a serial address, which its own blocks can take without trouble.
    const QString sheet = writeSheet(
        QStringLiteral("mismatch.csv"),
        QStringLiteral("uid,eth.ip,uart.address\n%1,192.168.1.99,\n%2,,9\n").arg(liar, uid(0)).toUtf8());
    const QString report = folder.filePath(QStringLiteral("mismatch-report.csv"));

    const CtlRun run = apply({sheet, QStringLiteral("--report"), report});
    // One mismatch is enough for exit code 1, although the other row of the sheet was verified.
    QVERIFY2(run.exitCode == 1, qPrintable(run.summary()));
    const auto rows = reportRows(report);
    QCOMPARE(rows.value(liar).value(QStringLiteral("result")), QStringLiteral("mismatch"));
    // The block counts as written because the module acknowledged it; only the read-back shows,
    // under differences, that the old address is still there.
    QCOMPARE(rows.value(liar).value(QStringLiteral("blocksWritten")), QStringLiteral("eth"));
    QCOMPARE(rows.value(liar).value(QStringLiteral("differences")),
             QStringLiteral("eth.ip: wanted 192.168.1.99, found 192.168.1.10"));
    QCOMPARE(rows.value(uid(0)).value(QStringLiteral("result")), QStringLiteral("verified"));
    // One write and one commit: a mismatch is reported and not tried again.
    QCOMPARE(writesOf(faulty.journal(), liar), (QStringList{"write a100", "commit"}));
}

void TestConfdevctlApply::aSpreadsheetsSemicolonSheetShouldApply()
{
    // A UTF-8 byte order mark, semicolons and CRLF line ends. Inside quotation marks a semicolon
    // is text and a doubled mark stands for one, so the second module's client id reads line;b
    // "two" and its address cell is empty. The escape \xBF ends at the u of uid because u is no
    // hex digit; a header starting with a letter from a to f would be drawn into it.
    const QByteArray bytes = "\xEF\xBB\xBFuid;mqtt.clientId;eth.ip\r\n" + uid(1).toUtf8() +
                             ";\"line;b \"\"two\"\"\";\r\n" + uid(2).toUtf8() + ";\"plain\";192.168.1.62\r\n";
    const QString report = folder.filePath(QStringLiteral("semicolon-report.csv"));
    const int before = modules.journal().size();

    const CtlRun run =
        apply({writeSheet(QStringLiteral("semicolon.csv"), bytes), QStringLiteral("--report"), report});
    QVERIFY2(run.exitCode == 0, qPrintable(run.summary()));
    const QList<QJsonObject> lines = modules.journal().mid(before);
    QCOMPARE(writesOf(lines, uid(1)), kMqttWrites);
    QCOMPARE(textAt(answeredValues(lines, uid(1), kMqttTextBlock), 0), QStringLiteral("line;b \"two\""));
    // The address is written before the client id, although the sheet has the two columns the
    // other way round.
    QCOMPARE(writesOf(lines, uid(2)), (QStringList{"write a100", "commit"} + kMqttWrites));
    QCOMPARE(ipAt(answeredValues(lines, uid(2), kEthernetBlock), 3), QStringLiteral("192.168.1.62"));
    const auto rows = reportRows(report);
    QCOMPARE(rows.value(uid(1)).value(QStringLiteral("result")), QStringLiteral("verified"));
    QCOMPARE(rows.value(uid(2)).value(QStringLiteral("result")), QStringLiteral("verified"));
}

void TestConfdevctlApply::historyShouldKeepEveryWriteWithoutSecrets()
{
    // With a working folder of its own this run gets a fresh history file, unless CONFDEV_HISTORY
    // already points elsewhere, so the rows read below come from this one apply.
    QTemporaryDir working;
    QVERIFY(working.isValid());
    const QString secret = QStringLiteral("hist-secret-4711");
    const QString sheet =
        writeSheet(QStringLiteral("history.csv"),
                   QStringLiteral("uid,can.address,mqtt.password\n%1,31,%2\n").arg(uid(4), secret).toUtf8());
    const CtlRun run = apply({sheet}, working.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.summary()));

    // Run in the same folder as the apply before it, since that is how it finds the same history
    // file.
    const CtlRun history = CtlRun::run({QStringLiteral("history"), QStringLiteral("--uid"), uid(4),
                                        QStringLiteral("--format"), QStringLiteral("json")},
                                       working.path());
    QVERIFY2(history.exitCode == 0, qPrintable(history.summary()));
    QStringList blocksRecorded;
    QString passwordAfter;
    for (const QJsonValue &value : history.jsonList(QStringLiteral("changes"))) {
        const QJsonObject row = value.toObject();
        blocksRecorded << row.value(QStringLiteral("block")).toString();
        QCOMPARE(row.value(QStringLiteral("uid")).toString(), uid(4));
        QCOMPARE(row.value(QStringLiteral("program")).toString(), QStringLiteral("command line"));
        QCOMPARE(row.value(QStringLiteral("transport")).toString(), QStringLiteral("ethernet uid ") + uid(4));
        QCOMPARE(row.value(QStringLiteral("readBack")).toString(), QStringLiteral("verified"));
        const QJsonObject after = row.value(QStringLiteral("after")).toObject();
        // The password texts of all rows are joined. The can row has no such key and adds an empty
        // string, so the result is "changed" only if a single row says so.
        passwordAfter += after.value(QStringLiteral("password")).toString();
    }
    // One history row for each block, in the order of writing. The checks in the loop would also
    // pass on an empty list; this comparison is what proves there were rows.
    QCOMPARE(blocksRecorded, (QStringList{"can", "mqtt"}));
    QCOMPARE(passwordAfter, QStringLiteral("changed"));
    QByteArray stored;
    // SQLite can keep recent data in side files such as history.sqlite-wal, so all files with that
    // beginning are searched for the secret.
    for (const QString &name : QDir(working.path()).entryList({QStringLiteral("history.sqlite*")})) {
        QFile file(working.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        stored += file.readAll();
    }
    // Without this check a history file that was never made would count as one without the secret.
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(secret.toUtf8()));
    QVERIFY2(!history.out.contains(secret) && !run.out.contains(secret) && !run.err.contains(secret),
             qPrintable(run.summary()));
}

void TestConfdevctlApply::anInterruptShouldFinishTheModulesInHandAndLeaveTheRestNotDone_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("outputGone");        // the terminal (here: the pipes) closed with it
    QTest::addColumn<QByteArray>("signalAfter"); // sent once standard error shows this
    // The opening of a progress count on standard error, as it reads when the first module is
    // done.
    const QByteArray firstModuleDone = "[1/";
    const QByteArray searchDone = "module(s)";
    QTest::newRow("Ctrl-C") << int(SIGINT) << false << firstModuleDone;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false << firstModuleDone;
    QTest::newRow("hang-up") << int(SIGHUP) << false << firstModuleDone;
    QTest::newRow("hang-up, output gone") << int(SIGHUP) << true << firstModuleDone;
    // Here the signal comes before any module is written, so a run in which no row is verified is
    // a good outcome too.
    QTest::newRow("hang-up while the modules are read") << int(SIGHUP) << true << searchDone;
}

// Slow modules on the second segment, one at a time: the signal once the
// first is done (or once the search has ended). However the signal falls,
// every row is verified (written, and recorded) or not done (not a single
// write), at least one is not done, and every module whose journal shows a
// commit has its history row. With the output gone, every write to it
// fails (EPIPE): the rows and the report are written all the same.
void TestConfdevctlApply::anInterruptShouldFinishTheModulesInHandAndLeaveTheRestNotDone()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, outputGone);
    QFETCH(QByteArray, signalAfter);
    UdpModules slow;
    // The delay stretches each exchange, so the signal falls while modules are still waiting their
    // turn; the test needs at least one of them left over.
    QVERIFY2(slow.start(kSlowModuleCount, kSlowSeed,
                        {QStringLiteral("--interface-mask"), QStringLiteral("0xff"),
                         QStringLiteral("--delay-ms"), QStringLiteral("60")},
                        kFaultySegment),
             qPrintable(slow.errorText()));
    // Addresses of their own: these modules share the first segment's defaults.
    QByteArray sheet = "uid,eth.ip\n";
    for (int index = 0; index < kSlowModuleCount; ++index) {
        sheet += QStringLiteral("%1,192.168.1.%2\n").arg(slow.uids().at(index)).arg(110 + index).toUtf8();
    }
    QTemporaryDir working;
    QVERIFY(working.isValid());
    // The process is driven directly because the signal must reach it while it runs; CtlRun::run()
    // comes back with an exit code, that is, after the end.
    QProcess process;
    process.setWorkingDirectory(working.path());
    // Puts the history into the working folder, where the history command further down looks for
    // it.
    process.setProcessEnvironment(TestSupport::ctlEnvironment(working.path()));
    // The progress lines come on standard error; standard output only at the end.
    process.setReadChannel(QProcess::StandardError);
    process.start(TestSupport::builtProgram(QStringLiteral("confdevctl")),
                  {QStringLiteral("apply"), writeSheet(QStringLiteral("slow.csv"), sheet),
                   QStringLiteral("--wait"), kWait, QStringLiteral("--parallel"), QStringLiteral("1"),
                   QStringLiteral("--report"), working.filePath(QStringLiteral("report.csv"))});
    QByteArray err;
    // Output arrives in pieces of any length, so the marker is sought in everything read so far.
    // The loop also ends when the program exits or stays silent for the longest time allowed; the
    // check after it tells these cases from success.
    while (!err.contains(signalAfter) && process.waitForReadyRead(kLongestRunMs)) {
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains(signalAfter), err.constData());
    if (outputGone) {
        process.closeReadChannel(QProcess::StandardOutput);
        process.closeReadChannel(QProcess::StandardError);
    }
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(kLongestRunMs));
    // Once the channels are closed there is nothing more to read, so the word can be looked for
    // only where the output was kept.
    if (!outputGone) {
        err += process.readAllStandardError();
        QVERIFY2(err.contains("interrupted"), err.constData());
    }
    // Each of these signals ends a process by default, which QProcess reports as CrashExit. A
    // normal exit shows that the program caught the signal and finished on its own.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, err.constData());
    QCOMPARE(process.exitCode(), 1);

    const auto rows = reportRows(working.filePath(QStringLiteral("report.csv")));
    // The report has a row for each module of the sheet, also for those the run never came to.
    QCOMPARE(rows.size(), kSlowModuleCount);
    const CtlRun history = CtlRun::run(
        {QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")}, working.path());
    // A set, because only whether a module was recorded matters and not how many rows it has.
    QSet<QString> recorded;
    for (const QJsonValue &entry : history.jsonList(QStringLiteral("changes"))) {
        recorded.insert(entry.toObject().value(QStringLiteral("uid")).toString());
    }
    int verified = 0;
    for (const QString &each : slow.uids()) {
        const QString result = rows.value(each).value(QStringLiteral("result"));
        QVERIFY2(result == QLatin1String("verified") || result == QLatin1String("not done"),
                 qPrintable(result));
        const bool done = result == QLatin1String("verified");
        verified += done ? 1 : 0;
        // A verified row stands for exactly one write with its commit, and a row not done for no
        // write whatever, so a module left half-written fails here.
        const QStringList expected =
            done ? QStringList{QStringLiteral("write a100"), QStringLiteral("commit")} : QStringList();
        const QStringList writes = writesOf(slow.journal(), each);
        QCOMPARE(writes, expected);
        // Compared in both directions: a history row without a commit fails just as a commit
        // without a history row does.
        QCOMPARE(recorded.contains(each), writes.contains(QStringLiteral("commit")));
    }
    QVERIFY2(verified < kSlowModuleCount, err.constData());
    // A marker that starts with [ was printed after the first module was done, so at least one row
    // must be verified. After the other marker zero is allowed.
    QVERIFY2(verified >= 1 || !signalAfter.startsWith('['), err.constData());
    // Together with the loop this shows that the history holds no uid beyond the verified modules.
    QCOMPARE(recorded.size(), verified);
}

// Modules that work through their requests one at a time, 300 ms each:
// each block is sent once, and read, set and apply all go through.
void TestConfdevctlApply::aModuleTakingOneRequestAtATimeShouldBeReadWrittenAndVerified()
{
    UdpModules busy;
    QVERIFY2(busy.start(kBusyModuleCount, kBusySeed,
                        {QStringLiteral("--interface-mask"), QStringLiteral("0xff"),
                         QStringLiteral("--busy-ms"), kBusyMs},
                        kFaultySegment),
             qPrintable(busy.errorText()));
    const QString first = busy.uids().at(0);
    const QString second = busy.uids().at(1);

    const CtlRun read = CtlRun::run({QStringLiteral("read"), QStringLiteral("--uid"), first,
                                     QStringLiteral("--format"), QStringLiteral("json")},
                                    folder.path());
    QVERIFY2(read.exitCode == 0, qPrintable(read.summary()));
    // The client id not yet changed is zt- followed by the uid, so finding it shows that the MQTT
    // text was read as well.
    QVERIFY2(read.out.contains(QStringLiteral("\"zt-%1\"").arg(first)), qPrintable(read.summary()));
    // Each block read once: nothing was sent again.
    QCOMPARE(busy.lines(QStringLiteral("dir"), QStringLiteral("rx")).size(),
             busy.lines(QStringLiteral("dir"), QStringLiteral("tx")).size());

    int before = busy.journal().size();
    const CtlRun set =
        CtlRun::run({QStringLiteral("set"), QStringLiteral("--uid"), first, QStringLiteral("uart.baud=19200"),
                     QStringLiteral("mqtt.clientId=busy-a"), QStringLiteral("--allow-duplicates")},
                    folder.path());
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    // Two settings were given, yet the table has four rows. The first must be uart and the fourth
    // mqtt, both written; the two between them are only counted.
    QCOMPARE(tableRows(set.out).size(), 4);
    QCOMPARE(tableRows(set.out).at(0), (QStringList{"uart", "written and verified"}));
    QCOMPARE(tableRows(set.out).at(3), (QStringList{"mqtt", "written and verified"}));
    // Each block appears once: a request sent again to a module still at work on the first would
    // show here as a second write.
    QCOMPARE(writesOf(busy.journal().mid(before), first), (QStringList{"write 515", "commit"} + kMqttWrites));

    before = busy.journal().size();
    const QString report = folder.filePath(QStringLiteral("busy-report.csv"));
    // By now the first module has 19200 and busy-a from the set before. The sheet asks for other
    // values in all three blocks of both modules, so none of them can be skipped as unchanged.
    const QString sheet =
        writeSheet(QStringLiteral("busy.csv"), QStringLiteral("uid,uart.baud,eth.ip,mqtt.clientId\n"
                                                              "%1,38400,192.168.1.120,busy-b\n"
                                                              "%2,38400,192.168.1.121,busy-c\n")
                                                   .arg(first, second)
                                                   .toUtf8());
    const CtlRun run = apply({sheet, QStringLiteral("--report"), report});
    QVERIFY2(run.exitCode == 0, qPrintable(run.summary()));
    const auto rows = reportRows(report);
    const QList<QJsonObject> lines = busy.journal().mid(before);
    for (const QString &each : {first, second}) {
        QCOMPARE(rows.value(each).value(QStringLiteral("result")), QStringLiteral("verified"));
        // writesOf() picks out the lines of one module, so it does not matter how the two modules'
        // lines mix in the journal.
        QCOMPARE(writesOf(lines, each),
                 (QStringList{"write 515", "commit", "write a100", "commit"} + kMqttWrites));
    }
    // Taken from what the second module answered, so the value is checked at the module and not
    // just in the report.
    QCOMPARE(textAt(answeredValues(lines, second, kMqttTextBlock), 0), QStringLiteral("busy-c"));
}

// The tests start programs and read files but open no window, so an application object without a
// GUI is enough and no display is needed.
QTEST_GUILESS_MAIN(TestConfdevctlApply)
#include "tst_confdevctl_apply.moc"
