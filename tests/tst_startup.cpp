#include "testsupport.h"

#include <QtTest>

#include <csignal>

// Starts the real program in a scratch working directory and reads what it
// wrote, the way an engineer would find it on site.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileLogRecordsLanguageChoice_data();
    void fileLogRecordsLanguageChoice();
    void noSwitchFileMeansNoLogFile();
    void logFileIsPerStartAndAppends();
    void aHangUpEndsTheWindowAsClosingItDoes_data();
    void aHangUpEndsTheWindowAsClosingItDoes();
    void informationOptionsPrintAndEndWithoutADisplay_data();
    void informationOptionsPrintAndEndWithoutADisplay();
    void withoutADisplayTheWindowCannotStart();

private:
    struct Run
    {
        QString stdoutText;
        QString stderrText;
    };
    // Starts confdev in dir and stops it once `until` shows up in its output.
    Run runConfdev(const QString &dir, const QString &until);
    QStringList logFiles(const QString &dir) const;
    // Starts confdev with arguments where no display can be reached (no
    // platform, X or Wayland named) and waits for its end.
    static Run runWithoutDisplay(const QString &dir, const QStringList &arguments, int *exitCode);
};

// The window binds the UDP port of every local address as soon as it exists.
void TestStartup::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
}

TestStartup::Run TestStartup::runConfdev(const QString &dir, const QString &until)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(TestSupport::builtProgram(QStringLiteral("confdev")), QStringList());
    Run run;
    if (!process.waitForStarted(10000)) {
        return run;
    }
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && !(run.stdoutText + run.stderrText).contains(until)) {
        process.waitForReadyRead(100);
        run.stdoutText += QString::fromUtf8(process.readAllStandardOutput());
        run.stderrText += QString::fromUtf8(process.readAllStandardError());
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.stdoutText += QString::fromUtf8(process.readAllStandardOutput());
    run.stderrText += QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList TestStartup::logFiles(const QString &dir) const
{
    return QDir(dir + QStringLiteral("/llog"))
        .entryList({QStringLiteral("dbg*-log.csv")}, QDir::Files, QDir::Name);
}

void TestStartup::fileLogRecordsLanguageChoice_data()
{
    QTest::addColumn<QString>("stored");  // "<none>" leaves App.ini out
    QTest::addColumn<bool>("catalogues"); // copied into the working directory, else only beside the program
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("choice");
    QTest::newRow("no App.ini") << "<none>" << true << "\"\""
                                << "language is zh. true";
    QTest::newRow("EN") << "EN" << true << "\"EN\""
                        << "language is en. true";
    QTest::newRow("en lower case") << "en" << true << "\"en\""
                                   << "language is zh. true";
    QTest::newRow("ZH") << "ZH" << true << "\"ZH\""
                        << "language is zh. true";
    QTest::newRow("XX") << "XX" << true << "\"XX\""
                        << "language is zh. true";
    // The working directory comes first, but a tree without catalogues there
    // (a menu start, an unrelated folder) still finds the program's own.
    QTest::newRow("EN, catalogues only beside the program") << "EN" << false << "\"EN\""
                                                            << "language is en. true";
}

void TestStartup::fileLogRecordsLanguageChoice()
{
    QFETCH(QString, stored);
    QFETCH(bool, catalogues);
    QFETCH(QString, quoted);
    QFETCH(QString, choice);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("llog")));
    QFile switchFile(dir.filePath(QStringLiteral("llog/llog")));
    QVERIFY(switchFile.open(QIODevice::WriteOnly));
    switchFile.close();
    if (stored != QLatin1String("<none>")) {
        QFile ini(dir.filePath(QStringLiteral("App.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nLanguage=" + stored.toLatin1() + "\n");
    }
    if (catalogues) {
        for (const char *name : {"ioSetupWizard7_en_GB.qm", "ioSetupWizard7_zh_CN.qm"}) {
            QVERIFY(QFile::copy(TestSupport::builtProgram(QLatin1String(name)),
                                dir.filePath(QLatin1String(name))));
        }
    }

    const Run run = runConfdev(dir.path(), QStringLiteral("loaded from"));
    const QStringList files = logFiles(dir.path());
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^dbg\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-log\\.csv$"))
                .match(files[0])
                .hasMatch());

    QFile log(dir.filePath(QStringLiteral("llog/") + files[0]));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    QVERIFY2(content.startsWith("nDateTime,Type,Label,File,Line,Info\r\n"), content.left(80).constData());
    const QList<QByteArray> lines = content.split('\n');
    QVERIFY(lines.size() >= 4);
    for (int k = 0; k + 1 < lines.size(); ++k) {
        QVERIFY2(lines[k].endsWith('\r'), lines[k].constData());
    }
    const QRegularExpression mainStart(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3},\\tInfo:,\\tmain , \"[^\"]{1,20}\" , "
        "\\d+ , main start\\.\\r$"));
    QVERIFY2(mainStart.match(QString::fromLocal8Bit(lines[1])).hasMatch(), lines[1].constData());
    // The toolkit may log lines of its own in between; the order is what counts.
    auto lineIndex = [&lines](const QByteArray &tail) {
        for (int k = 0; k < lines.size(); ++k) {
            if (lines[k].endsWith(tail)) {
                return k;
            }
        }
        return -1;
    };
    const int languageLine = lineIndex(",\tDebug:,\tlanguage: " + quoted.toLatin1() + "\r");
    const int choiceLine = lineIndex(",\tDebug:,\t" + choice.toLatin1() + "\r");
    QVERIFY2(languageLine > 1, content.constData());
    QVERIFY2(choiceLine > languageLine, content.constData());

    const QString expectedFolder =
        catalogues ? QFileInfo(dir.path()).canonicalFilePath()
                   : QFileInfo(TestSupport::builtProgram(QStringLiteral("confdev"))).canonicalPath();
    const QString catalogue = stored == QLatin1String("EN") ? QStringLiteral("ioSetupWizard7_en_GB.qm")
                                                            : QStringLiteral("ioSetupWizard7_zh_CN.qm");
    const QByteArray loadedFrom = QStringLiteral(" , catalogue \"%1\" loaded from \"%2\"\r")
                                      .arg(catalogue, expectedFolder)
                                      .toLocal8Bit();
    QVERIFY2(lineIndex(loadedFrom) > languageLine, content.constData());

    // Every message is echoed to standard output as well, without date and level.
    QVERIFY(run.stdoutText.contains(QStringLiteral("language: ") + quoted));
    QVERIFY(run.stderrText.contains(QStringLiteral("use file debug log.")));
}

void TestStartup::noSwitchFileMeansNoLogFile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("llog")));
    const Run run = runConfdev(dir.path(), QStringLiteral("language is"));
    QVERIFY2(run.stderrText.contains(QStringLiteral("use console debug log.")), qPrintable(run.stderrText));
    QVERIFY(run.stderrText.contains(QStringLiteral("language: \"\"")));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("llog"))).entryList(QDir::Files).size(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("App.ini"))));
}

void TestStartup::logFileIsPerStartAndAppends()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("llog")));
    QFile switchFile(dir.filePath(QStringLiteral("llog/llog")));
    QVERIFY(switchFile.open(QIODevice::WriteOnly));
    switchFile.close();
    runConfdev(dir.path(), QStringLiteral("language is"));
    runConfdev(dir.path(), QStringLiteral("language is"));
    // Two starts give two files, or one file with two headers when both fell
    // within the same second.
    int headers = 0;
    for (const QString &name : logFiles(dir.path())) {
        QFile log(dir.filePath(QStringLiteral("llog/") + name));
        QVERIFY(log.open(QIODevice::ReadOnly));
        headers += log.readAll().count("nDateTime,Type,Label,File,Line,Info\r\n");
    }
    QCOMPARE(headers, 2);
}

void TestStartup::aHangUpEndsTheWindowAsClosingItDoes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("hang-up") << int(SIGHUP);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("Ctrl-C") << int(SIGINT);
}

// The terminal it was started from closes: the window ends through its
// own end (what still waits for the history is written or reported), not
// killed by the signal.
void TestStartup::aHangUpEndsTheWindowAsClosingItDoes()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(TestSupport::builtProgram(QStringLiteral("confdev")), QStringList());
    QVERIFY(process.waitForStarted(10000));
    QByteArray output;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && !output.contains("event loop start.")) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput() + process.readAllStandardError();
    }
    QVERIFY2(output.contains("event loop start."), output.constData());
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

TestStartup::Run TestStartup::runWithoutDisplay(const QString &dir, const QStringList &arguments,
                                                int *exitCode)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(TestSupport::builtProgram(QStringLiteral("confdev")), arguments);
    Run run;
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.stdoutText = QString::fromUtf8(process.readAllStandardOutput());
    run.stderrText = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Asking for help must never open the window, a socket or a file: the answer
// comes before the application object, so it works on a headless machine and
// leaves the working folder as it was.
void TestStartup::informationOptionsPrintAndEndWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString usage = QStringLiteral("Usage: confdev [Qt options]\n");
    const QString version = QStringLiteral("confdev %1\n").arg(QStringLiteral(CONFDEV_VERSION));
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-V") << QStringList{QStringLiteral("-V")} << version;
    QTest::newRow("after a Qt option")
        << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("--help")} << usage;
}

void TestStartup::informationOptionsPrintAndEndWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int exitCode = -2;
    const Run run = runWithoutDisplay(dir.path(), arguments, &exitCode);
    QCOMPARE(run.stderrText, QString());
    QCOMPARE(exitCode, 0);
    QVERIFY2(run.stdoutText.startsWith(expected), qPrintable(run.stdoutText));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// The counterpart: without an information option the same start needs a
// display, so the exit status above is the options' own answer.
void TestStartup::withoutADisplayTheWindowCannotStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int exitCode = -2;
    runWithoutDisplay(dir.path(), QStringList(), &exitCode);
    QVERIFY(exitCode != 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
