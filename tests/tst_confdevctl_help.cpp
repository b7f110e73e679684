// confdevctl's help, version and usage errors as a user meets them: asking
// for help opens no socket, no serial port and no history file (the program
// runs under strace, which sees every such system call), sends nothing to the
// modules on the segment, and is laid out for the terminal; mistyped names
// get the closest one offered.
#include "ctlrun.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Starts confdevctl with arguments that should end in help, a version or a usage error, and checks
// the text, the exit code and the absence of side effects. Side effects are caught in two ways: in
// a trace of system calls, searched by forbiddenCalls(), and in the journal of a simulated module.
// initTestCase() prepares the folder and finds strace once, and the tests rely on both. The log
// switch it creates means that a command going past its help would also leave log files to be
// seen.
const int kSeed = 2200;
// The limit for one traced run. Tracing slows the program, so it is generous.
const int kLongestRunMs = 60000;
// Gives the restart and set command lines a complete target, so that help or the mistyped key is
// what stops them and not a missing uid.
const char kUid[] = "a41ca55897ee36281c054e72";

// Drives both the help rows and the width test: a command added here is covered by both.
QStringList commandNames()
{
    return {QStringLiteral("search"),  QStringLiteral("read"),    QStringLiteral("backup"),
            QStringLiteral("restore"), QStringLiteral("diff"),    QStringLiteral("set"),
            QStringLiteral("apply"),   QStringLiteral("restart"), QStringLiteral("history")};
}

// The system calls of the trace that open a socket, a terminal or serial
// device, the history file or the diagnostic log, whether they succeeded or
// not.
QStringList forbiddenCalls(const QString &trace, const QString &historyPath)
{
    // Works on the text of each line and ignores the result of the call, so an attempt that failed
    // counts too. One matching line is enough to fail the test, and the whole line is returned for
    // the message.
    QStringList found;
    for (const QString &line : trace.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool socket = line.contains(QLatin1String("socket("));
        const bool opens = line.contains(QLatin1String("open"));
        // The opening quote is part of the pattern, so the path has to begin there. A file
        // elsewhere with /dev/tty inside its name does not match.
        const bool device = opens && (line.contains(QLatin1String("\"/dev/tty")) ||
                                      line.contains(QLatin1String("\"/dev/pts")) ||
                                      line.contains(QLatin1String("\"/dev/serial")));
        // The ending .sqlite is looked for besides the given path because one row names another
        // history file, other.sqlite.
        const bool history = opens && (line.contains(historyPath) || line.contains(QLatin1String(".sqlite")));
        // Covers the switch file as well as the logs: help may not even look whether logging is
        // on.
        const bool log = opens && line.contains(QLatin1String("llog/"));
        if (socket || device || history || log) {
            found.append(line);
        }
    }
    return found;
}

// The lines of the text wider than width.
QStringList linesWiderThan(const QString &text, int width)
{
    QStringList wide;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A line of exactly the width is accepted: at 80, a line of 80 characters passes and one
        // of 81 is returned.
        if (line.size() > width) {
            wide.append(line);
        }
    }
    return wide;
}

} // namespace

// One object serves all tests, so the folder, its log switch and the path of strace are set once
// and then only used.
class TestConfdevctlHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void helpShouldOpenNothing_data();
    void helpShouldOpenNothing();
    void searchHelpShouldSendNothingToTheModules();
    void noCommandShouldGiveTheShortUsage();
    void aMistypedNameShouldOfferTheClosest_data();
    void aMistypedNameShouldOfferTheClosest();
    void helpShouldFitTheTerminal_data();
    void helpShouldFitTheTerminal();

private:
    QTemporaryDir folder;
    QString strace;
};

void TestConfdevctlHelp::initTestCase()
{
    QVERIFY(folder.isValid());
    // The switch that has every command write a diagnostic log here.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("llog")));
    QFile logSwitch(folder.filePath(QStringLiteral("llog/llog")));
    QVERIFY(logSwitch.open(QIODevice::WriteOnly));
    logSwitch.close();
    strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // Fails and does not skip: without strace, the promise that help opens nothing would go
    // unchecked.
    if (strace.isEmpty()) {
        QFAIL("strace is not installed: scripts/deps test installs it");
    }
}

void TestConfdevctlHelp::init()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
}

void TestConfdevctlHelp::helpShouldOpenNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // The version comes from the build, so this line need not change with a release.
    const QString version = QStringLiteral("confdevctl %1\n").arg(QStringLiteral(CONFDEV_VERSION));
    for (const QString &command : commandNames()) {
        // The space at the end belongs to the check: it keeps a longer command name with the same
        // beginning from matching.
        const QString usage = QStringLiteral("Usage: confdevctl %1 ").arg(command);
        QTest::addRow("%s --help", qPrintable(command))
            << QStringList{command, QStringLiteral("--help")} << usage;
        QTest::addRow("%s -h", qPrintable(command)) << QStringList{command, QStringLiteral("-h")} << usage;
        QTest::addRow("help %s", qPrintable(command))
            << QStringList{QStringLiteral("help"), command} << usage;
        QTest::addRow("%s --version", qPrintable(command))
            << QStringList{command, QStringLiteral("--version")} << version;
        QTest::addRow("%s -V", qPrintable(command)) << QStringList{command, QStringLiteral("-V")} << version;
    }
    const QString overview =
        QStringLiteral("Usage: confdevctl [--history FILE] [--trace] [--trace-file FILE] COMMAND");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << overview;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << overview;
    QTest::newRow("help") << QStringList{QStringLiteral("help")} << overview;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-V") << QStringList{QStringLiteral("-V")} << version;
    // Help wins over everything else the arguments say.
    QTest::newRow("search with its options")
        << QStringList{QStringLiteral("search"), QStringLiteral("--rounds"), QStringLiteral("3"),
                       QStringLiteral("--help")}
        << QStringLiteral("Usage: confdevctl search ");
    // The wrong option comes first on the line, so the program may not stop at it before it has
    // seen -h.
    QTest::newRow("search with a wrong option")
        << QStringList{QStringLiteral("search"), QStringLiteral("--bogus"), QStringLiteral("-h")}
        << QStringLiteral("Usage: confdevctl search ");
    // This row and the two after it are the costly mistakes: ignoring the help option would
    // restart a module, open a serial port or open a history file.
    QTest::newRow("restart of a module") << QStringList{QStringLiteral("restart"), QStringLiteral("--uid"),
                                                        QLatin1String(kUid), QStringLiteral("--help")}
                                         << QStringLiteral("Usage: confdevctl restart ");
    QTest::newRow("read on a serial line")
        << QStringList{QStringLiteral("read"),      QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                       QStringLiteral("--address"), QStringLiteral("1"),        QStringLiteral("-h")}
        << QStringLiteral("Usage: confdevctl read ");
    QTest::newRow("history of a file")
        << QStringList{QStringLiteral("--history"), QStringLiteral("other.sqlite"), QStringLiteral("history"),
                       QStringLiteral("--help")}
        << QStringLiteral("Usage: confdevctl history ");
}

void TestConfdevctlHelp::helpShouldOpenNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QString tracePath = folder.filePath(QStringLiteral("trace.txt"));
    // All rows use the same trace file. Without this, a run in which strace wrote nothing would be
    // judged by the trace of the row before.
    QFile::remove(tracePath);
    QProcessEnvironment environment = TestSupport::ctlEnvironment(folder.path());
    const QString historyPath = folder.filePath(QStringLiteral("history.sqlite"));
    // Puts the history at a known path, so that both the trace and the check at the end know what
    // to look for.
    environment.insert(QStringLiteral("CONFDEV_HISTORY"), historyPath);

    // The leak checker of a sanitizer build cannot run under ptrace: the
    // traced program leaves it out (the other tests run it).
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Added after a colon so that options already set for the sanitizer stay in force.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizerOptions.isEmpty() ? QStringLiteral("detect_leaks=0")
                                                  : sanitizerOptions + QStringLiteral(":detect_leaks=0"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    // -f follows child processes too. -o sends the trace to a file, which leaves standard error to
    // the program, so it can be required to be empty below. The -- ends strace's own options, so
    // --help goes to confdevctl.
    process.start(strace,
                  QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), tracePath,
                              QStringLiteral("-e"), QStringLiteral("trace=socket,open,openat,openat2,creat"),
                              QStringLiteral("--"), TestSupport::builtProgram(QStringLiteral("confdevctl"))} +
                      arguments);
    QVERIFY(process.waitForFinished(kLongestRunMs));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // strace ends with the exit code of the program it traced, so this is confdevctl's own result.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(err));
    QVERIFY2(out.startsWith(expected), qPrintable(out));
    QVERIFY2(err.isEmpty(), qPrintable(err));

    QFile trace(tracePath);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(trace.readAll());
    // Any program opens files while it is being loaded. A trace without a single open would mean
    // that the tracing failed, and then finding nothing forbidden would prove nothing.
    QVERIFY2(calls.contains(QLatin1String("open")), "the trace saw no call at all");
    const QStringList forbidden = forbiddenCalls(calls, historyPath);
    QVERIFY2(forbidden.isEmpty(), qPrintable(forbidden.join(QLatin1Char('\n'))));
    QVERIFY(!QFile::exists(historyPath));
}

// The fault as a plant sees it: the help was printed, then a search went out.
void TestConfdevctlHelp::searchHelpShouldSendNothingToTheModules()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, kSeed), qPrintable(modules.errorText()));

    const CtlRun help = CtlRun::run({QStringLiteral("search"), QStringLiteral("--help")}, folder.path());
    QCOMPARE(help.exitCode, 0);
    // Has to be checked before the real search below, which adds lines to the same journal.
    QVERIFY(modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).isEmpty());

    // The same module hears a search that is meant.
    const CtlRun search = CtlRun::run(
        {QStringLiteral("search"), QStringLiteral("--wait"), QStringLiteral("500")}, folder.path());
    QVERIFY2(search.exitCode == 0, qPrintable(search.summary()));
    // The counterpart that gives the first check its meaning: the module was reachable all along,
    // so the silence came from the help.
    QVERIFY(!modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).isEmpty());
}

void TestConfdevctlHelp::noCommandShouldGiveTheShortUsage()
{
    // With no arguments the usage goes to standard error and the exit code is 2, unlike --help,
    // which prints to standard output and ends with 0.
    const CtlRun run = CtlRun::run({}, folder.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith(
                 QLatin1String("Usage: confdevctl [--history FILE] [--trace] [--trace-file FILE] COMMAND")),
             qPrintable(run.err));
    // The list is spelled out here and not built from commandNames(), so a change in the program's
    // commands needs a change in this text.
    QVERIFY2(run.err.contains(QLatin1String("Commands: search, read, backup, restore, diff, set, apply, "
                                            "restart, history, scan.\n")),
             qPrintable(run.err));
    // At most five lines, so the full help cannot take the place of the short usage.
    QVERIFY2(run.err.count(QLatin1Char('\n')) <= 5, qPrintable(run.err));
}

void TestConfdevctlHelp::aMistypedNameShouldOfferTheClosest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("offered");
    QTest::newRow("two letters swapped")
        << QStringList{QStringLiteral("serach")} << "did you mean \"search\"?";
    QTest::newRow("a letter missing") << QStringList{QStringLiteral("restor")} << "did you mean \"restore\"?";
    QTest::newRow("a letter too many") << QStringList{QStringLiteral("diiff")} << "did you mean \"diff\"?";
    QTest::newRow("a beginning") << QStringList{QStringLiteral("hist")} << "did you mean \"history\"?";
    QTest::newRow("help for a mistyped command")
        << QStringList{QStringLiteral("help"), QStringLiteral("bakcup")} << "did you mean \"backup\"?";
    QTest::newRow("an option of the command")
        << QStringList{QStringLiteral("apply"), QStringLiteral("plan.csv"), QStringLiteral("--dryrun")}
        << "unknown option --dryrun; did you mean \"--dry-run\"?";
    // The value after the equals sign has to be split off before names are compared, and the offer
    // is the name alone.
    QTest::newRow("an option with its value")
        << QStringList{QStringLiteral("search"), QStringLiteral("--round=2")} << "did you mean \"--rounds\"?";
    QTest::newRow("an option of the program")
        << QStringList{QStringLiteral("--histroy"), QStringLiteral("x")} << "did you mean \"--history\"?";
    // Command names and options are not the only words compared: the keys of the configuration are
    // too, here with one letter wrong.
    QTest::newRow("a key of set") << QStringList{QStringLiteral("set"), QStringLiteral("--uid"),
                                                 QLatin1String(kUid), QStringLiteral("eth.iq=192.168.1.30")}
                                  << "eth.iq: unknown key; did you mean \"eth.ip\"?";
    // An offer would stand directly after the name. Expecting "(see" there shows that none was
    // made, since a far-fetched guess helps nobody.
    QTest::newRow("nothing close") << QStringList{QStringLiteral("xyzzy")} << "unknown command xyzzy (see";
    QTest::newRow("no option close") << QStringList{QStringLiteral("search"), QStringLiteral("--zz")}
                                     << "unknown option --zz (see";
}

// A usage error sends nothing: the modules are not even searched.
void TestConfdevctlHelp::aMistypedNameShouldOfferTheClosest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, offered);
    const CtlRun run = CtlRun::run(arguments, folder.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(offered), qPrintable(run.err));
}

void TestConfdevctlHelp::helpShouldFitTheTerminal_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("width");
    // The width follows COLUMNS only between 80 and 100: 60 is raised to 80, 92 is used as it is,
    // and 200 is lowered to 100. Without the variable it is 80.
    QTest::newRow("narrow terminal: 80") << "60" << 80;
    QTest::newRow("80 columns") << "80" << 80;
    QTest::newRow("92 columns") << "92" << 92;
    QTest::newRow("wide terminal: 100") << "200" << 100;
    QTest::newRow("no terminal: 80") << "" << 80;
}

void TestConfdevctlHelp::helpShouldFitTheTerminal()
{
    QFETCH(QString, columns);
    QFETCH(int, width);
    QProcessEnvironment environment = TestSupport::ctlEnvironment(folder.path());
    // Removed first, so that the width of the terminal in which the tests are run does not decide
    // the row without a value.
    environment.remove(QStringLiteral("COLUMNS"));
    if (!columns.isEmpty()) {
        environment.insert(QStringLiteral("COLUMNS"), columns);
    }
    int widest = 0;
    // The empty name added at the end stands for the help of the program itself, so ten texts are
    // measured.
    for (const QString &command : commandNames() + QStringList{QString()}) {
        const QStringList arguments = command.isEmpty() ? QStringList{QStringLiteral("--help")}
                                                        : QStringList{command, QStringLiteral("--help")};
        const CtlRun run = CtlRun::run(arguments, folder.path(), environment);
        QCOMPARE(run.exitCode, 0);
        const QStringList wide = linesWiderThan(run.out, width);
        QVERIFY2(wide.isEmpty(), qPrintable(command + QLatin1String(":\n") + wide.join(QLatin1Char('\n'))));
        for (const QString &line : run.out.split(QLatin1Char('\n'))) {
            widest = qMax(widest, int(line.size()));
        }
    }
    // The text is filled to the width, not only kept within it.
    QVERIFY2(widest > width - 10, qPrintable(QString::number(widest)));
}

QTEST_GUILESS_MAIN(TestConfdevctlHelp)
#include "tst_confdevctl_help.moc"
