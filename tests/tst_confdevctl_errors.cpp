// What confdevctl tells when it cannot go on, and what scripts read from it:
// the error with the system's reason and the next step, the exit code that
// means that one thing, nothing sent to a module (modsim's journal, the far
// end of the serial line), and JSON output with its own types.
#include "ctlrun.h"
#include "linepeer.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Goes to UdpModules::start for each set of modules. The tests take the uids they use from
// modules->uids(), so none of them spells out what this seed yields.
const int kSeed = 7;
// The UDP port a search must own. The error text is compared with it in decimal, while the
// kernel's table shows it in hexadecimal.
const quint16 kSearchPort = 52445;
const int kNobody = 65534;
// Milliseconds to listen on the far end of the serial line for a byte that must not come. A
// shorter time could let a late byte go unseen.
const int kQuietMs = 300;
// Compared word for word with the tool's output, system reason included, so a change of wording
// there must be made here too. $USER is plain text: no shell expands it.
const char kDialoutAdvice[] =
    "Permission denied: add yourself to the dialout group (sudo usermod -aG dialout "
    "$USER, then log in again)";

// Whether a socket of this network holds the port the tool searches from,
// as the kernel lists it (binding to find out would take it for a moment).
bool searchPortHeld()
{
    QFile table(QStringLiteral("/proc/net/udp"));
    // The kernel prints ports as four upper-case hex digits after a colon: 52445 becomes ":CCDD ".
    // arg() gives lower-case digits, hence toUpper(). The colon and the space keep the digits from
    // matching inside a longer number.
    const QByteArray local =
        QStringLiteral(":%1 ").arg(kSearchPort, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    // A table that cannot be opened also gives false, so a caller polling for the port runs into
    // its timeout instead of passing.
    return table.open(QIODevice::ReadOnly) && table.readAll().contains(local);
}

// True only if all the bytes were accepted. Old content is replaced, and without the Text flag the
// bytes go out unchanged, which the sheet with a byte order mark and CRLF needs. The file is
// closed on return, so the tool can read it straight away.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot, with init()
// before each run. Tests that need modules call startModules() first, then hand the tool's
// arguments through filled(), which puts in the real uid and paths.
class TestConfdevctlErrors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void aSerialPortWithoutPermissionShouldNameTheDialoutGroup_data();
    void aSerialPortWithoutPermissionShouldNameTheDialoutGroup();
    void aHeldSerialPortShouldNameItsHolder();
    void aHeldUdpPortShouldNameItsHolder_data();
    void aHeldUdpPortShouldNameItsHolder();
    void aFileForAnotherCommandShouldNameThatCommand_data();
    void aFileForAnotherCommandShouldNameThatCommand();
    void aFileThatCannotBeUsedShouldEndWithThree_data();
    void aFileThatCannotBeUsedShouldEndWithThree();
    void jsonShouldKeepNumbersAndListsAndCarryItsVersion();
    void writesWithoutRestartShouldSayTheModuleNeedsOne_data();
    void writesWithoutRestartShouldSayTheModuleNeedsOne();

private:
    bool startModules(int count);
    // The arguments with {uid}, {folder} and {pty} filled in.
    QStringList filled(QStringList arguments, const QString &pty = QString()) const;

    // Null until the first startModules(). init() leaves it alone, so a test must call
    // startModules() itself before it reads uids or the journal.
    std::unique_ptr<UdpModules> modules;
    // Made anew by init() for each run. It holds the test's files and is also the folder handed to
    // CtlRun and ctlEnvironment.
    std::unique_ptr<QTemporaryDir> folder;
};

// Qt Test calls this by its name before each test and each data row. Assigning the new
// QTemporaryDir deletes the previous one with its content, so no row sees files left by another.
void TestConfdevctlErrors::init()
{
    // The tests hold a fixed UDP port and count the modules a search finds, so other programs or
    // modules on a shared network would change the results.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

// Returns the outcome instead of checking it here: a failed QVERIFY only leaves the function it
// stands in, and the test would run on without modules. Callers therefore wrap the call in
// QVERIFY.
bool TestConfdevctlErrors::startModules(int count)
{
    // The assignment destroys the set from an earlier test before start() is called on the new
    // one.
    modules = std::make_unique<UdpModules>();
    const bool started =
        modules->start(count, kSeed, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")});
    if (!started) {
        qWarning() << modules->errorText();
    }
    return started;
}

// Works on its own copy, so the caller's list keeps its placeholders. Without modules {uid}
// becomes empty, and so does {pty} when no line is given. {file} is not handled here; the test
// that uses it replaces it afterwards.
QStringList TestConfdevctlErrors::filled(QStringList arguments, const QString &pty) const
{
    for (QString &argument : arguments) {
        argument.replace(QLatin1String("{uid}"), modules ? modules->uids().value(0) : QString());
        argument.replace(QLatin1String("{folder}"), folder->path());
        argument.replace(QLatin1String("{pty}"), pty);
    }
    return arguments;
}

void TestConfdevctlErrors::aSerialPortWithoutPermissionShouldNameTheDialoutGroup_data()
{
    // Both rows expect the same error and a silent line, so the mode switch must not send anything
    // before the port is open.
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("mode switch first") << QStringList();
    QTest::newRow("no mode switch") << QStringList{QStringLiteral("--no-switch")};
}

// The port is made unreadable; root reads it all the same, so as root the
// tool runs as nobody, as an engineer outside the dialout group would.
void TestConfdevctlErrors::aSerialPortWithoutPermissionShouldNameTheDialoutGroup()
{
    QFETCH(QStringList, extra);
    QStringList prefix;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            QSKIP("root reads any port, and setpriv (util-linux) is missing to run the tool as another user");
        }
        // The supplementary groups must go too, or the tool would keep those of root. setpriv
        // replaces itself with the program it starts, so the exit code read below is the tool's
        // own.
        prefix = QStringList{setpriv, QStringLiteral("--reuid=%1").arg(kNobody),
                             QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups")};
    }
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    LinePeer peer(line.second());
    QVERIFY(peer.isOpen());
    // Resolves a link to the device behind it. If the path does not exist the result is empty,
    // chmod fails and the test stops here.
    const QByteArray device = QFile::encodeName(QFileInfo(line.first()).canonicalFilePath());
    // Mode 0 shuts out the owner as well, so the test also works for an ordinary user who owns the
    // device. Permissions are checked on opening, so ends that are already open go on working.
    QCOMPARE(::chmod(device.constData(), 0), 0);

    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessEnvironment(TestSupport::ctlEnvironment(folder->path()));
    const QStringList command = prefix +
                                QStringList{TestSupport::builtProgram(QStringLiteral("confdevctl")),
                                            QStringLiteral("read"),
                                            QStringLiteral("--serial"),
                                            line.first(),
                                            QStringLiteral("--address"),
                                            QStringLiteral("1")} +
                                extra;
    // With an empty prefix the program is confdevctl itself. Otherwise it is setpriv, and the path
    // of confdevctl becomes one of its arguments.
    process.start(command.constFirst(), command.mid(1));
    QVERIFY(process.waitForFinished());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The held-port tests below expect 5 as well: it stands for a port that cannot be had,
    // whatever the reason.
    QCOMPARE(process.exitCode(), 5);
    QVERIFY2(err.startsWith(QStringLiteral("confdevctl read: error: cannot open %1: ").arg(line.first())),
             qPrintable(err));
    QVERIFY2(err.contains(QLatin1String(kDialoutAdvice)), qPrintable(err));
    QVERIFY(!peer.waitForBytes(1, kQuietMs));
}

// The first confdevctl waits for a module that stays silent; the second
// finds the port locked and names who holds it.
void TestConfdevctlErrors::aHeldSerialPortShouldNameItsHolder()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    LinePeer peer(line.second());
    QVERIFY(peer.isOpen());
    const QStringList read = {QStringLiteral("read"), QStringLiteral("--serial"),
                              line.first(),           QStringLiteral("--address"),
                              QStringLiteral("1"),    QStringLiteral("--no-switch")};
    QProcess otherCtl;
    otherCtl.setProcessEnvironment(TestSupport::ctlEnvironment(folder->path()));
    // The long timeout keeps the first tool waiting, and the port held, while the second one runs.
    otherCtl.start(TestSupport::builtProgram(QStringLiteral("confdevctl")),
                   read + QStringList{QStringLiteral("--timeout"), QStringLiteral("30000")});
    // A byte at the far end proves that the first tool has opened the port. Starting the second
    // one earlier would leave it to chance which of them gets it.
    QVERIFY(peer.waitForBytes(1));
    const QByteArray sentByTheFirst = peer.received();
    // Read while the process runs, because QProcess gives 0 once it has ended.
    const qint64 holderPid = otherCtl.processId();

    const CtlRun second = CtlRun::run(read, folder->path());
    // Stopped before the checks, since a failing check leaves the function at once.
    otherCtl.kill();
    otherCtl.waitForFinished();
    QCOMPARE(second.exitCode, 5);
    QVERIFY2(
        second.err.startsWith(
            QStringLiteral("confdevctl read: error: cannot open %1: the port is held by confdevctl (pid %2), "
                           "another confdevctl: wait for it to end")
                .arg(line.first())
                .arg(holderPid)),
        qPrintable(second.err));
    // Anything the second tool had sent would have been added to what the first one sent.
    QCOMPARE(peer.received(), sentByTheFirst);
}

void TestConfdevctlErrors::aHeldUdpPortShouldNameItsHolder_data()
{
    QTest::addColumn<bool>("byConfdevctl");
    QTest::newRow("another confdevctl") << true;
    QTest::newRow("another program") << false;
}

void TestConfdevctlErrors::aHeldUdpPortShouldNameItsHolder()
{
    QFETCH(bool, byConfdevctl);
    QProcess otherCtl;
    QUdpSocket otherSocket;
    // The right answer for the row where the test's own socket holds the port; the other row
    // replaces it with the pid of the started tool.
    qint64 holderPid = QCoreApplication::applicationPid();
    if (byConfdevctl) {
        otherCtl.setProcessEnvironment(TestSupport::ctlEnvironment(folder->path()));
        otherCtl.start(TestSupport::builtProgram(QStringLiteral("confdevctl")),
                       {QStringLiteral("search"), QStringLiteral("--wait"), QStringLiteral("30000")});
        QVERIFY(otherCtl.waitForStarted());
        holderPid = otherCtl.processId();
        // waitForStarted() only shows that the process runs, not that it has bound its socket, so
        // the kernel's table is polled until the port appears.
        QTRY_VERIFY(searchPortHeld());
    } else {
        // DontShareAddress keeps the port exclusive, so that the tool's own bind fails.
        QVERIFY(otherSocket.bind(QHostAddress::AnyIPv4, kSearchPort, QAbstractSocket::DontShareAddress));
    }

    const CtlRun search = CtlRun::run(
        {QStringLiteral("search"), QStringLiteral("--wait"), QStringLiteral("100")}, folder->path());
    // In the row without a second confdevctl nothing was started, and both calls return without
    // effect.
    otherCtl.kill();
    otherCtl.waitForFinished();
    QCOMPARE(search.exitCode, 5);
    const QString holder = QStringLiteral("(pid %1)").arg(holderPid);
    QVERIFY2(search.err.startsWith(
                 QStringLiteral("confdevctl search: error: UDP port %1 is held by ").arg(kSearchPort)),
             qPrintable(search.err));
    QVERIFY2(search.err.contains(holder), qPrintable(search.err));
    // The advice depends on the holder: a confdevctl ends by itself and is worth waiting for,
    // another program has to be ended.
    QVERIFY2(search.err.contains(byConfdevctl ? QLatin1String("another confdevctl: wait for it to end")
                                              : QLatin1String("end that program, then try again")),
             qPrintable(search.err));
}

void TestConfdevctlErrors::aFileForAnotherCommandShouldNameThatCommand_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("arguments"); // {file} is the file
    QTest::addColumn<QString>("expected");
    // A sheet with a UTF-8 byte order mark, semicolons and CRLF, where the other tests use plain
    // commas. The escape \xBF ends before "uid" only because u is no hex digit; a heading starting
    // with a to f would be swallowed by it.
    const QByteArray sheet = "\xEF\xBB\xBFuid;uart.address\r\na41ca55897ee36281c054e72;7\r\n";
    const QByteArray configuration = R"({"format": 1, "uart": {"address": 7}})";
    QTest::newRow("a sheet to restore")
        << "plan.csv" << sheet << QStringList{"restore", "{file}", "--serial", "{pty}", "--address", "1"}
        << "this looks like a sheet: use confdevctl apply";
    // The same bytes under an ending other than .csv must lead to the same advice.
    QTest::newRow("a sheet to diff") << "plan.txt" << sheet << QStringList{"diff", "{file}", "--uid", "{uid}"}
                                     << "this looks like a sheet: use confdevctl apply";
    QTest::newRow("a configuration to apply")
        << "module.json" << configuration << QStringList{"apply", "{file}"}
        << "this looks like a configuration file: use confdevctl restore";
}

void TestConfdevctlErrors::aFileForAnotherCommandShouldNameThatCommand()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QVERIFY(startModules(1));
    // Made for each row, though only the restore row names {pty}; the others must leave the line
    // silent too.
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    LinePeer peer(line.second());
    const QString path = folder->filePath(fileName);
    QVERIFY(writeFile(path, content));

    // {file} is replaced after filled(), in the list it returned. The original arguments stay as
    // they were, and their first entry is still the command name expected in the error.
    const CtlRun run = CtlRun::run(
        filled(arguments, line.first()).replaceInStrings(QStringLiteral("{file}"), path), folder->path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral("confdevctl %1: error: ").arg(arguments.constFirst())),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    QVERIFY(modules->journal().isEmpty());
    QVERIFY(!peer.waitForBytes(1, kQuietMs));
}

void TestConfdevctlErrors::aFileThatCannotBeUsedShouldEndWithThree_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("read --out a folder") << QStringList{"read", "--uid", "{uid}", "--out", "{folder}"}
                                         << "cannot write {folder}: it is a folder";
    // sheet.csv exists as a file, so a folder named backup cannot be made below it.
    QTest::newRow("backup into a file") << QStringList{"backup", "--out", "{folder}/sheet.csv/backup"}
                                        << "{folder}/sheet.csv is a file, not a folder";
    QTest::newRow("apply --report a folder")
        << QStringList{"apply", "{folder}/sheet.csv", "--report", "{folder}"}
        << "cannot write the report {folder}: it is a folder";
    // The option stands before the command here, so the first argument is not the command name.
    // That is why the test looks for ": error: " and not for a full prefix.
    QTest::newRow("history file a folder") << QStringList{"--history", "{folder}", "history"} << "{folder}";
}

// Told before anything is sent: a run must not write modules and then lose
// its report.
void TestConfdevctlErrors::aFileThatCannotBeUsedShouldEndWithThree()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QVERIFY(startModules(1));
    // A usable sheet for the running module, which starts with address 1, so an apply that got
    // past the report check would have 9 to write and would show in the journal.
    QVERIFY(writeFile(folder->filePath(QStringLiteral("sheet.csv")),
                      QStringLiteral("uid,uart.address\n%1,9\n").arg(modules->uids().at(0)).toUtf8()));

    const CtlRun run = CtlRun::run(filled(arguments), folder->path());
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(QStringLiteral(": error: ")), qPrintable(run.err));
    // filled() takes a list, so the expected text goes in as a list of one and comes back with the
    // real folder in it.
    QVERIFY2(run.err.contains(filled({expected}).constFirst()), qPrintable(run.err));
    QVERIFY(modules->journal().isEmpty());
}

void TestConfdevctlErrors::jsonShouldKeepNumbersAndListsAndCarryItsVersion()
{
    QVERIFY(startModules(2));
    const CtlRun search = CtlRun::run({"search", "--format", "json", "--wait", "500"}, folder->path());
    QVERIFY2(search.exitCode == 0, qPrintable(search.summary()));
    const QJsonArray found = search.jsonList(QStringLiteral("modules"));
    QCOMPARE(found.size(), 2);
    for (const QJsonValue &module : found) {
        const QJsonObject row = module.toObject();
        // QJsonValue compares the type too: the text "1" would not equal the number 1.
        QCOMPARE(row.value(QStringLiteral("address")), QJsonValue(1));
        // Arrays compare in order, so the three names must come in this sequence and as a list,
        // not as one joined text.
        QCOMPARE(row.value(QStringLiteral("interfaces")),
                 QJsonValue(QJsonArray{QStringLiteral("serial"), QStringLiteral("can"),
                                       QStringLiteral("ethernet")}));
        QVERIFY(row.value(QStringLiteral("ip")).isString());
    }

    const QString saved = folder->filePath(QStringLiteral("saved.json"));
    const QString uid = modules->uids().at(0);
    // Saved before the set below, so the file keeps the old values, such as 9600 baud, for the
    // diff to find.
    QCOMPARE(CtlRun::run({"read", "--uid", uid, "--out", saved}, folder->path()).exitCode, 0);
    QCOMPARE(
        CtlRun::run({"set", "--uid", uid, "uart.baud=19200", "eth.ip=192.168.1.77"}, folder->path()).exitCode,
        0);
    const CtlRun diff = CtlRun::run({"diff", saved, "--uid", uid, "--format", "json"}, folder->path());
    // For diff, 1 means that differences were found; it is not a failure.
    QCOMPARE(diff.exitCode, 1);
    // Keyed by field name, so the checks do not depend on the order of the differences. A field
    // that is missing gives an undefined value, which equals none of the expected ones.
    QJsonObject byField;
    for (const QJsonValue &difference : diff.jsonList(QStringLiteral("differences"))) {
        byField.insert(difference.toObject().value(QStringLiteral("field")).toString(), difference);
    }
    // Left is the saved file and right is the module as it is now: 9600 before the set, 19200
    // after it.
    QCOMPARE(byField.value(QStringLiteral("uart.baud")).toObject().value(QStringLiteral("left")),
             QJsonValue(9600));
    QCOMPARE(byField.value(QStringLiteral("uart.baud")).toObject().value(QStringLiteral("right")),
             QJsonValue(19200));
    QCOMPARE(byField.value(QStringLiteral("eth.ip")).toObject().value(QStringLiteral("right")),
             QJsonValue(QStringLiteral("192.168.1.77")));
}

void TestConfdevctlErrors::writesWithoutRestartShouldSayTheModuleNeedsOne_data()
{
    // Besides the arguments, each row says whether the restart note is expected and how many
    // restarts the journal must show.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("noted");
    QTest::addColumn<int>("restarts");
    QTest::newRow("set") << QStringList{"set", "--uid", "{uid}", "uart.address=9"} << true << 0;
    QTest::newRow("set --restart") << QStringList{"set", "--uid", "{uid}", "uart.address=9", "--restart"}
                                   << false << 1;
    // The module already has address 1, so nothing is written and there is nothing a restart would
    // bring into effect.
    QTest::newRow("set, nothing to write")
        << QStringList{"set", "--uid", "{uid}", "uart.address=1"} << false << 0;
    QTest::newRow("apply") << QStringList{"apply", "{folder}/sheet.csv"} << true << 0;
}

void TestConfdevctlErrors::writesWithoutRestartShouldSayTheModuleNeedsOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, noted);
    QFETCH(int, restarts);
    QVERIFY(startModules(1));
    QVERIFY(writeFile(folder->filePath(QStringLiteral("sheet.csv")),
                      QStringLiteral("uid,uart.address\n%1,9\n").arg(modules->uids().at(0)).toUtf8()));

    const CtlRun run = CtlRun::run(filled(arguments), folder->path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.summary()));
    QCOMPARE(run.err.contains(QLatin1String("note: the module")) ||
                 run.err.contains(QLatin1String("note: the modules")),
             noted);
    // Checked only in rows that expect the note; for the others the first half is already true.
    QVERIFY2(!noted || run.err.contains(QLatin1String("new settings after a restart")), qPrintable(run.err));
    // Counts the restarts the modules themselves recorded. With 0 expected, it shows that the tool
    // did not restart a module unasked.
    QCOMPARE(modules->lines(QStringLiteral("event"), QStringLiteral("restart")).size(), restarts);
}

// Uses QCoreApplication, so no display is needed. The .moc file has to be included below because
// the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestConfdevctlErrors)
#include "tst_confdevctl_errors.moc"
