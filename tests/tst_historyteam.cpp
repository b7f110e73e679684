// A team's history on one PostgreSQL server (a real one, started for this
// program, also on TCP 127.0.0.1 with a password): the password found where
// every PostgreSQL client looks for it and shown nowhere, the TLS option
// reaching the client library, the window and two confdevctl apply runs
// writing at once without losing or doubling a row, and the secrets of the
// modules kept out of every row, on the server as in a file.
#include "ctlrun.h"
#include "journalvalues.h"
#include "modsimrun.h"
#include "postgresserver.h"
#include "simulatedserialmodule.h"
#include "testsupport.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "prj/history/historylocation.h"
#include "prj/history/historystore.h"
#include "ui/devicelistmenu.h"
#include "ui/historydialog.h"
#include "ui/scombobox.h"

#include <QAction>
#include <QDirIterator>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Owns each test's database and is the user in the password file. The server messages expected
// further down spell the name out, so a new value here needs those texts changed as well.
const char kRole[] = "team";
const char kPassword[] = "Team-Pass-4711";
// Shares no full text with kPassword, so a search for one of them cannot hit on the other.
const char kWrongPassword[] = "Wrong-Pass-0815";
const char kMqttPassword[] = "Mqtt-Secret-2718";
const char kDeviceSecret[] = "Aliyun-Secret-3141";
// The variable libpq reads when the address carries no password. It is unset before the first test
// and after each one, or a value from the shell or from an earlier test would let in a case that
// has to be refused.
const char kPasswordVariable[] = "PGPASSWORD";
// Upper bound for one hint or one server query to come true. The waiting macros go on as soon as
// the condition holds, so a passing run does not spend this time.
const int kWaitMs = 20000;
// Bounds a whole apply run, and also the wait for the first commit of both runs.
const int kLongestApplyMs = 120000;
// Given both to the modules that run and to the listing that foretells their uids, so that the two
// describe the same modules.
const QStringList kEveryInterface = {QStringLiteral("--interface-mask"), QStringLiteral("0xff")};
// Compared with a whole hint, not with a part of one, and held as UTF-8, so it has to go through
// QString::fromUtf8 before the comparison.
const char kMqttWritten[] = "写入MQTT配置成功,重启设备后新配置生效";

// The block a write starting at that register begins.
QString blockOfWrite(const QString &write)
{
    // The key is the journal's spelling of a write, with the start register in hex and no prefix:
    // "write 515" gives "uart".
    static const QMap<QString, QString> blocks = {{QStringLiteral("write 515"), QStringLiteral("uart")},
                                                  {QStringLiteral("write a100"), QStringLiteral("eth")},
                                                  {QStringLiteral("write a200"), QStringLiteral("can")},
                                                  {QStringLiteral("write a300"), QStringLiteral("mqtt")}};
    // A start that is not in the table comes back as it stands, so an unexpected write shows up by
    // its register in the failed comparison instead of vanishing.
    return blocks.value(write, write);
}

// The blocks a module committed, in the order its journal shows the commits.
QStringList committedBlocks(const QList<QJsonObject> &journal, const QString &uid)
{
    // Only the first write before a commit names the block, since a block may take several writes.
    // The journal "write a100, commit, write a300, write a400, commit" gives "eth, mqtt".
    QStringList blocks;
    QString first;
    for (const QString &write : writesOf(journal, uid)) {
        // A commit with no write before it still adds an entry, an empty one, so a surplus commit
        // breaks the comparison. Writes after the last commit are left out, as nothing committed
        // them.
        if (write == QLatin1String("commit")) {
            blocks << blockOfWrite(first);
            // Without this the next block would keep the name of the one just committed.
            first.clear();
        } else if (first.isEmpty()) {
            first = write;
        }
    }
    return blocks;
}

// Asks modsim to list the modules that a count and a seed stand for. startApply has to be given
// the same two numbers, or the uids in the sheet will not be those of the modules on its network.
QStringList uidsOf(int count, int seed)
{
    QStringList uids;
    for (const QJsonObject &module :
         ModsimRun::listModules(QStringList{QStringLiteral("--modules"), QString::number(count),
                                            QStringLiteral("--seed"), QString::number(seed)} +
                                kEveryInterface)) {
        uids << module.value(QStringLiteral("uid")).toString();
    }
    return uids;
}

// Every file under the folder, as bytes.
QByteArray filesUnder(const QString &folder)
{
    QByteArray bytes;
    // Hidden files are asked for by name, because QDir leaves them out otherwise and a secret in a
    // dot file would go unseen.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened adds nothing and raises no error. Callers therefore also
        // check that there was something to search before they rely on not finding a secret.
        if (file.open(QIODevice::ReadOnly)) {
            bytes += file.readAll();
        }
    }
    return bytes;
}

// Replaces what the file held. A short write counts as failure, while an empty array succeeds:
// zero bytes written equals its size, which is how the empty llog file is made.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// confdevctl apply against modules of its own (modsim, journal in the file
// given) in a private network of its own, so that it may run beside others.
// Slow: one module at a time, each a little slow to answer.
void startApply(QProcess &process, const QString &journal, int count, int seed, const QString &sheet,
                const QProcessEnvironment &environment, const QString &workingFolder, bool slow = false)
{
    // These go to modsim: an answer held back for 20 ms makes a run last long enough for other
    // writers to fall in between.
    const QStringList slowModules =
        slow ? QStringList{QStringLiteral("--delay-ms"), QStringLiteral("20")} : QStringList();
    // This goes to confdevctl, which then takes the modules one after the other, so that a run's
    // commits are spread over its whole length.
    const QStringList oneAtATime =
        slow ? QStringList{QStringLiteral("--parallel"), QStringLiteral("1")} : QStringList();
    // Replaces the inherited environment as a whole, so the run sees only what the caller put in,
    // whatever qputenv has set for the window in this process.
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    // Returns without waiting, so the caller has to wait for the end and check the exit. The order
    // of the arguments matters: what stands before "--" describes modsim and its journal, what
    // follows is the confdevctl command line. An option on the wrong side reaches the wrong
    // program.
    process.start(
        TestSupport::sourcePath(QStringLiteral("scripts/netns-run")),
        QStringList{TestSupport::sourcePath(QStringLiteral("tests/support/own-network-apply")),
                    TestSupport::builtProgram(QStringLiteral("modsim")), journal, QStringLiteral("--modules"),
                    QString::number(count), QStringLiteral("--seed"), QString::number(seed)} +
            kEveryInterface + slowModules +
            QStringList{QStringLiteral("--"), TestSupport::builtProgram(QStringLiteral("confdevctl")),
                        QStringLiteral("apply"), sheet, QStringLiteral("--wait"), QStringLiteral("500")} +
            oneAtATime);
}

// Takes what has arrived and empties both channels, so it is called once, after the process has
// ended, and its result kept. Standard error follows standard output as a block, not interleaved
// as it was printed.
QString outputOf(QProcess &process)
{
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

} // namespace

// The server lives from initTestCase to cleanupTestCase; the database, App.ini, serial line and
// module belong to a single test. Qt Test calls init and cleanup around each data row too, so two
// rows do not share a database either.
class TestHistoryTeam : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void theServerOnTcpShouldTakeThePasswordFromTheUsualPlaces_data();
    void theServerOnTcpShouldTakeThePasswordFromTheUsualPlaces();
    void theWindowAndTwoAppliesAtOnceShouldKeepEveryRowInOrder();
    void theWindowShouldNameARefusedPasswordWithoutShowingIt();
    void secretsShouldNeverBeStored_data();
    void secretsShouldNeverBeStored();

private:
    // Has to succeed before connectWindow, which takes the line's name from pty.
    bool startSerialModule();
    bool connectWindow(WindowDriver &driver);
    // writesBefore is the number of MQTT writes this window has already reported as done.
    void writeMqttInWindow(WindowDriver &driver, int writesBefore);
    // Rows of the changes table, each row whole as text; none when there is no table.
    QStringList serverRows()
    {
        return server->query(database, QStringLiteral("SELECT c::text FROM changes c"));
    }
    QStringList serverBlocksOf(const QString &uid)
    {
        // PostgreSQL promises no order without ORDER BY, and callers compare this list entry by
        // entry with the order of the commits.
        return server->query(
            database, QStringLiteral("SELECT block FROM changes WHERE uid = '%1' ORDER BY id").arg(uid));
    }

    std::unique_ptr<PostgresServer> server;
    std::unique_ptr<TestSupport::PtyPair> pty;
    // Works on the second end of pty, so it has to go before pty does; cleanup keeps that order.
    std::unique_ptr<SimulatedSerialModule> module;
    std::unique_ptr<QTemporaryDir> settingsDir;
    QString database;
    // Runs on through all tests and is raised before use: the first database is team1, the next
    // team2.
    int databaseCount = 0;
};

void TestHistoryTeam::initTestCase()
{
    // The window binds the UDP reply port; the server listens on TCP.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    server = std::make_unique<PostgresServer>();
    server->listenOnLoopback(QLatin1String(kRole), QLatin1String(kPassword));
    QVERIFY2(server->start(), qPrintable(server->problem()));
    // The window runs inside this process and would pick up a history place or a password set in
    // the shell that started the tests.
    qunsetenv(HistoryLocation::kVariable);
    qunsetenv(kPasswordVariable);
}

void TestHistoryTeam::cleanupTestCase()
{
    server.reset();
}

// Each test its own empty database, which the team's role owns, and its own
// App.ini for the window.
void TestHistoryTeam::init()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    database = QStringLiteral("team%1").arg(++databaseCount);
    QVERIFY2(server->createDatabase(database, QLatin1String(kRole)), qPrintable(server->problem()));
    settingsDir = std::make_unique<QTemporaryDir>();
    // The global that the window reads its settings from. The test owns it, and cleanup has to
    // delete it.
    appSettings = new QSettings(settingsDir->filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
}

void TestHistoryTeam::cleanup()
{
    module.reset();
    pty.reset();
    // Drops the lambda from startSerialModule, which would go on offering a line that no longer
    // exists.
    SComboBox::setPortNameProvider({});
    // Deleted while its folder is still there, because QSettings writes outstanding values to its
    // file when it is destroyed.
    delete appSettings;
    appSettings = nullptr;
    settingsDir.reset();
    // qputenv acts on the whole process, so a password set for one window would otherwise carry
    // over into the next test.
    qunsetenv(kPasswordVariable);
}

bool TestHistoryTeam::startSerialModule()
{
    pty = std::make_unique<TestSupport::PtyPair>();
    // Checked first, since the module is started on the name of the line's other end.
    if (!pty->isReady()) {
        return false;
    }
    module = std::make_unique<SimulatedSerialModule>(pty->second(), kEveryInterface);
    // Copied into the lambda by value, because the combo box keeps the lambda after this function
    // has returned.
    const QString toolEnd = pty->first();
    // The port list then holds this one line, whatever serial ports the machine has.
    SComboBox::setPortNameProvider([toolEnd] { return QStringList{toolEnd}; });
    return module->isReady();
}

bool TestHistoryTeam::connectWindow(WindowDriver &driver)
{
    driver.chooseSerial(pty->first(), 1);
    driver.button("btnConnDev")->click();
    // This hint reports that the module's MQTT configuration has been read. The wait runs the
    // event loop, which the window and its serial port need to make progress in this same thread;
    // after kWaitMs the result is false.
    return QTest::qWaitFor(
        [&driver] { return driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息")); }, kWaitMs);
}

void TestHistoryTeam::writeMqttInWindow(WindowDriver &driver, int writesBefore)
{
    driver.button("btnWEthMqtt")->click();
    // Hints pile up, so a plain search would be content with the hint of an earlier write: the
    // second write, with writesBefore 1, waits for two of them. A failure here returns from this
    // helper only, and the test continues with its next statement.
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().count(QString::fromUtf8(kMqttWritten)), writesBefore + 1,
                              kWaitMs);
}

// confdevctl set over a serial line, its history on the server's TCP side.
// Whatever the case, the password shows nowhere: not in what confdevctl
// printed, not in its diagnostic log, not in a row.
void TestHistoryTeam::theServerOnTcpShouldTakeThePasswordFromTheUsualPlaces_data()
{
    QTest::addColumn<int>("passwordFileMode"); // ~/.pgpass; 0: none
    QTest::addColumn<QString>("passwordVariable");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("reason"); // empty: recorded
    const QString password = QLatin1String(kPassword);
    // The client library's own wording when the server asks for a password and none was found.
    const QString noPassword = QStringLiteral("no password supplied");
    QTest::newRow("~/.pgpass") << 0600 << QString() << QString() << QString();
    QTest::newRow("PGPASSWORD") << 0 << password << QString() << QString();
    QTest::newRow("neither") << 0 << QString() << QString() << noPassword;
    // The server's wording, unlike the row before: here a password was sent and turned down.
    QTest::newRow("wrong PGPASSWORD") << 0 << QString::fromLatin1(kWrongPassword) << QString()
                                      << QStringLiteral("password authentication failed for user \"team\"");
    // libpq ignores a password file that group or others may read, so a right password in it ends
    // like no password at all.
    QTest::newRow("~/.pgpass others may read") << 0644 << QString() << QString() << noPassword;
    QTest::newRow("sslmode=disable") << 0 << password << QStringLiteral("sslmode=disable") << QString();
    // The right password is at hand, so the refusal can come from the TLS option alone, which
    // proves that the option reached the library.
    QTest::newRow("sslmode=require, the server has no TLS")
        << 0600 << QString() << QStringLiteral("sslmode=require")
        << QStringLiteral("server does not support SSL, but SSL was required");
}

void TestHistoryTeam::theServerOnTcpShouldTakeThePasswordFromTheUsualPlaces()
{
    QFETCH(int, passwordFileMode);
    QFETCH(QString, passwordVariable);
    QFETCH(QString, options);
    QFETCH(QString, reason);
    QVERIFY(startSerialModule());
    QTemporaryDir home;
    QTemporaryDir working;
    QVERIFY(home.isValid() && working.isValid());
    if (passwordFileMode != 0) {
        // One line of host, port, database, user and password, separated by colons. libpq compares
        // the first four with the connection it is making and uses the fifth, so each of them has
        // to match what the address says.
        const QString path = home.filePath(QStringLiteral(".pgpass"));
        QVERIFY(writeFile(path, QStringLiteral("127.0.0.1:%1:%2:%3:%4\n")
                                    .arg(server->port())
                                    .arg(database, QLatin1String(kRole), QLatin1String(kPassword))
                                    .toUtf8()));
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        // 0044 is read for group and others: 0600 has neither bit, 0644 has both. QFile numbers
        // its permission flags differently, so the mode cannot be passed on as it is.
        if (passwordFileMode & 0044) {
            permissions |= QFile::ReadGroup | QFile::ReadOther;
        }
        QVERIFY(QFile::setPermissions(path, permissions));
    }
    // The diagnostic log on, so that it can be searched too.
    QVERIFY(QDir(working.path()).mkpath(QStringLiteral("llog")));
    QVERIFY(writeFile(working.filePath(QStringLiteral("llog/llog")), QByteArray()));
    QProcessEnvironment environment = TestSupport::ctlEnvironment(working.path());
    environment.remove(QLatin1String(HistoryLocation::kVariable));
    // This variable would point libpq at another password file and bypass the one under HOME.
    environment.remove(QStringLiteral("PGPASSFILE"));
    environment.remove(QLatin1String(kPasswordVariable));
    // Kept apart from the working folder, which is searched at the end: the password file may hold
    // the password, the working folder may not.
    environment.insert(QStringLiteral("HOME"), home.path());
    // Whatever confdevctl keeps on the local disk lands where it is searched.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), working.filePath(QStringLiteral("data")));
    if (!passwordVariable.isEmpty()) {
        environment.insert(QLatin1String(kPasswordVariable), passwordVariable);
    }
    const QString address = server->loopbackAddress(database, options);

    const CtlRun set =
        CtlRun::run({QStringLiteral("--history"), address, QStringLiteral("set"), QStringLiteral("--serial"),
                     pty->first(), QStringLiteral("--baud"), QStringLiteral("9600"),
                     QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("uart.address=7")},
                    working.path(), environment);
    // Expected in the refused rows too. The module has been written by then, and a history that
    // cannot be reached does not turn that into a failure.
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 1);
    const CtlRun history = CtlRun::run({QStringLiteral("--history"), address, QStringLiteral("history"),
                                        QStringLiteral("--format"), QStringLiteral("json")},
                                       working.path(), environment);
    // Asked over the test's own connection, so the rows can be counted even where confdevctl was
    // turned away.
    const QStringList rows = serverRows();
    if (reason.isEmpty()) {
        QVERIFY2(!set.err.contains(QLatin1String("not recorded")), qPrintable(set.summary()));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(history.exitCode == 0, qPrintable(history.summary()));
        const QJsonArray listed = history.jsonList(QStringLiteral("changes"));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).toObject().value(QStringLiteral("block")).toString(), QStringLiteral("uart"));
    } else {
        // Named with its address and the server's reason, whatever is done with the rows meanwhile.
        QVERIFY2(set.err.contains(address) && set.err.contains(reason), qPrintable(set.summary()));
        QVERIFY(rows.isEmpty());
        // Unlike set, the history command has nothing to deliver without the server, so here the
        // refusal decides the exit code.
        QVERIFY2(history.exitCode == 3, qPrintable(history.summary()));
        QVERIFY2(history.err.contains(reason), qPrintable(history.summary()));
    }
    // Without a log on disk the search below would pass without having looked at one.
    QVERIFY2(!QDir(working.filePath(QStringLiteral("llog"))).entryList({QStringLiteral("dbg*")}).isEmpty(),
             "no diagnostic log was written");
    const QString seen = set.summary() + history.summary() + rows.join(QLatin1Char('\n')) +
                         QString::fromUtf8(filesUnder(working.path()));
    // Both are looked for in each row, whichever of them the row used.
    for (const char *secret : {kPassword, kWrongPassword}) {
        QVERIFY2(!seen.contains(QLatin1String(secret)), qPrintable(seen));
    }
}

// The window writes to its module over a serial line while two confdevctl
// apply runs, each in a network of its own with modules of its own, write
// to theirs: every module's rows are on the server once, in the order its
// module took the commits; the window's too, read back in its History
// dialog. The window reaches the server on TCP with the password from
// PGPASSWORD (App.ini holds the address only); the applies, each in a network
// of its own, through the server's socket, a file they all reach.
void TestHistoryTeam::theWindowAndTwoAppliesAtOnceShouldKeepEveryRowInOrder()
{
    const int moduleCount = 6;
    // The two seeds have to yield different uids, since journalOf is keyed by uid and a shared one
    // would hide a run's rows.
    const QList<int> seeds = {31, 37};
    const QString address = server->loopbackAddress(database);
    QVERIFY(startSerialModule());
    const QString windowUid = ModsimRun::listModules(kEveryInterface).value(0).value("uid").toString();
    appSettings->setValue(QStringLiteral("HistoryPath"), address);
    appSettings->sync();
    // Set before the window exists, so it is in place for its first connection to the server.
    qputenv(kPasswordVariable, kPassword);
    WindowDriver driver;
    QVERIFY(connectWindow(driver));

    QTemporaryDir working;
    QVERIFY(working.isValid());
    QProcessEnvironment environment = TestSupport::ctlEnvironment(working.path());
    environment.insert(QLatin1String(HistoryLocation::kVariable),
                       server->address(database, QLatin1String(kRole)));
    // Taken out so that the applies cannot lean on the password set above for the whole process.
    environment.remove(QLatin1String(kPasswordVariable));
    QMap<QString, QString> journalOf; // uid to its modsim's journal
    // Held by pointer because a QProcess can be neither copied nor moved. If a check fails early,
    // destroying them kills the runs still going.
    std::vector<std::unique_ptr<QProcess>> applies;
    for (int run = 0; run < seeds.size(); ++run) {
        const QStringList uids = uidsOf(moduleCount, seeds.at(run));
        QCOMPARE(uids.size(), moduleCount);
        // Three columns from three blocks, so each module has three commits to make. For run 1 and
        // index 2 the row sets an IP ending in 102 and the client id run1-2.
        QByteArray sheet = "uid,uart.baud,eth.ip,mqtt.clientId\n";
        for (int index = 0; index < moduleCount; ++index) {
            sheet += QStringLiteral("%1,19200,192.168.1.%2,run%3-%4\n")
                         .arg(uids.at(index))
                         .arg(100 + index)
                         .arg(run)
                         .arg(index)
                         .toUtf8();
        }
        const QString sheetPath = working.filePath(QStringLiteral("sheet%1.csv").arg(run));
        QVERIFY(writeFile(sheetPath, sheet));
        const QString journal = working.filePath(QStringLiteral("journal%1.jsonl").arg(run));
        for (const QString &uid : uids) {
            journalOf.insert(uid, journal);
        }
        applies.push_back(std::make_unique<QProcess>());
        startApply(*applies.back(), journal, moduleCount, seeds.at(run), sheetPath, environment,
                   working.path(), true);
    }
    // Once both write to their modules, the window writes three blocks, one
    // after the other, while the applies go on from module to module.
    const auto writing = [&journalOf](int run) {
        // True once one module of that run has committed a block. The journals are read again at
        // each call, as modsim is still adding to them.
        for (auto each = journalOf.cbegin(); each != journalOf.cend(); ++each) {
            if (each.value().endsWith(QStringLiteral("journal%1.jsonl").arg(run)) &&
                !committedBlocks(ModsimRun::journalAt(each.value()), each.key()).isEmpty()) {
                return true;
            }
        }
        return false;
    };
    // With 18 commits to make in each run, the first one leaves most of the work still ahead, and
    // that is where the window's writes fall.
    QTRY_VERIFY_WITH_TIMEOUT(writing(0) && writing(1), kLongestApplyMs);
    driver.button("btnWUartConf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("写入串口配置成功,重启设备后新配置生效")),
                             kWaitMs);
    driver.edit("ltxIpAddr")->setText(QStringLiteral("192.168.1.50"));
    driver.button("btnWEthConf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("写入网口配置成功,重启设备后新配置生效")),
                             kWaitMs);
    driver.edit("ltxMqttClient")->setText(QStringLiteral("window-client"));
    writeMqttInWindow(driver, 0);

    for (auto &apply : applies) {
        QVERIFY(apply->waitForFinished(kLongestApplyMs));
        const QString said = outputOf(*apply);
        QVERIFY2(apply->exitStatus() == QProcess::NormalExit && apply->exitCode() == 0, qPrintable(said));
        // Exit code 0 does not rule out a missing row: a set whose history is refused ends with 0
        // as well. The text has to be looked at too.
        QVERIFY2(!said.contains(QLatin1String("not recorded")),
                 qPrintable(said.split(QLatin1Char('\n')).filter(QLatin1String("record")).join('\n')));
    }
    const QStringList windowBlocks = committedBlocks(module->journal(), windowUid);
    QCOMPARE(windowBlocks, (QStringList{"uart", "eth", "mqtt"}));
    // Polled, since the window's last row may arrive after the hint. The applies have ended by
    // now, so theirs are compared at once below.
    QTRY_COMPARE_WITH_TIMEOUT(serverBlocksOf(windowUid), windowBlocks, kWaitMs);

    // Ends at 39: 3 for the window and 3 for each of the 12 modules.
    int expectedRows = windowBlocks.size();
    for (auto each = journalOf.cbegin(); each != journalOf.cend(); ++each) {
        const QStringList blocks = committedBlocks(ModsimRun::journalAt(each.value()), each.key());
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(serverBlocksOf(each.key()), blocks);
        expectedRows += blocks.size();
    }
    QCOMPARE(serverRows().size(), expectedRows);
    // The total could still hide one row stored twice and another lost, so the ids have to be as
    // many as the rows.
    QCOMPARE(server->query(database, QStringLiteral("SELECT COUNT(DISTINCT row_id) FROM changes")),
             QStringList{QString::number(expectedRows)});

    // The window reads them back from the same server, newest first.
    QTableView *view = driver.list();
    // Stands in for a right click on the first device. The position is the middle of a cell,
    // because the menu is meant for the row under the pointer.
    emit view->customContextMenuRequested(view->visualRect(view->model()->index(0, 2)).center());
    auto *menu = driver.window.findChild<DeviceListMenu *>();
    QVERIFY(menu && menu->isVisible());
    QAction *action = menu->findChild<QAction *>(QStringLiteral("actionModuleHistory"));
    QVERIFY(action && action->isEnabled());
    menu->close();
    action->trigger();
    auto *dialog = driver.openChild<HistoryDialog>("HistoryDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->problem(), QString());
    QStringList shown;
    for (int row = 0; row < dialog->table()->model()->rowCount(); ++row) {
        // Column 4 holds the block. Putting each row in front turns the newest-first list "mqtt,
        // eth, uart" into the order of the commits.
        shown.prepend(dialog->table()->model()->index(row, 4).data().toString());
    }
    QCOMPARE(shown, windowBlocks);
    dialog->close();

    // Brings outstanding settings to the file, which is then read as plain bytes.
    appSettings->sync();
    QFile settings(settingsDir->filePath(QStringLiteral("App.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray settingsText = settings.readAll();
    // Finding the address shows that this is the file the window used, which gives the missing
    // password below its meaning.
    QVERIFY2(settingsText.contains(address.toUtf8()), settingsText.constData());
    QVERIFY(!settingsText.contains(kPassword));
    QVERIFY(!serverRows().join(QLatin1Char('\n')).contains(QLatin1String(kPassword)));
}

// A wrong PGPASSWORD: the module is written all the same, the hint box
// gives the server's reason, and the password shows neither there nor in a
// file beside App.ini; nothing reached the server.
void TestHistoryTeam::theWindowShouldNameARefusedPasswordWithoutShowingIt()
{
    QVERIFY(startSerialModule());
    appSettings->setValue(QStringLiteral("HistoryPath"), server->loopbackAddress(database));
    appSettings->sync();
    qputenv(kPasswordVariable, kWrongPassword);
    WindowDriver driver;
    QVERIFY(connectWindow(driver));
    driver.button("btnWUartConf")->click();
    // The reason is part of a longer hint, so the list is filtered by substring; contains would
    // ask for an equal entry.
    QTRY_VERIFY_WITH_TIMEOUT(
        !driver.hints().filter(QStringLiteral("password authentication failed for user \"team\"")).isEmpty(),
        kWaitMs);
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 1);
    QVERIFY(serverRows().isEmpty());
    appSettings->sync();
    const QString seen =
        driver.hints().join(QLatin1Char('\n')) + QString::fromUtf8(filesUnder(settingsDir->path()));
    // Checked before the password: with the address present, the text searched is known to hold
    // what the window said and stored.
    QVERIFY2(seen.contains(server->loopbackAddress(database)), qPrintable(seen));
    QVERIFY2(!seen.contains(QLatin1String(kWrongPassword)), qPrintable(seen));
}

// The MQTT password, then the Aliyun device secret, each written with a new
// value: the rows say "changed", and neither value is anywhere in the store.
void TestHistoryTeam::secretsShouldNeverBeStored_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("writer");
    // Two places and three writers make six rows, named like "server, window".
    for (const bool onServer : {false, true}) {
        for (const QString &writer : QStringList{"confdevctl set", "confdevctl apply", "window"}) {
            QTest::addRow("%s, %s", onServer ? "server" : "file", qPrintable(writer)) << onServer << writer;
        }
    }
}

void TestHistoryTeam::secretsShouldNeverBeStored()
{
    QFETCH(bool, onServer);
    QFETCH(QString, writer);
    QTemporaryDir working; // the history file's folder, and nothing else
    QTemporaryDir scratch; // sheets and journals, which hold the secrets
    QVERIFY(working.isValid() && scratch.isValid());
    const QString location =
        onServer ? server->address(database) : working.filePath(QStringLiteral("history.sqlite"));
    QProcessEnvironment environment = TestSupport::ctlEnvironment(working.path());
    environment.insert(QLatin1String(HistoryLocation::kVariable), location);
    const QString password = QLatin1String(kMqttPassword);
    const QString secret = QLatin1String(kDeviceSecret);
    // Each inner list is one write, and so one row in the history. The server type goes along
    // because the password belongs to the generic type and the device secret to the Aliyun one.
    const QList<QStringList> changes = {{"mqtt.serverType=generic", "mqtt.password=" + password},
                                        {"mqtt.serverType=aliyun", "mqtt.productKey=pk-1",
                                         "mqtt.deviceName=dn-1", "mqtt.deviceSecret=" + secret}};
    QString said;
    QString uid;

    if (writer == QLatin1String("confdevctl set")) {
        QVERIFY(startSerialModule());
        for (const QStringList &change : changes) {
            const CtlRun set =
                CtlRun::run(QStringList{QStringLiteral("set"), QStringLiteral("--serial"), pty->first(),
                                        QStringLiteral("--baud"), QStringLiteral("9600"),
                                        QStringLiteral("--address"), QStringLiteral("1")} +
                                change,
                            working.path(), environment);
            QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
            said += set.summary();
        }
        uid = ModsimRun::listModules(kEveryInterface).value(0).value("uid").toString();
    } else if (writer == QLatin1String("confdevctl apply")) {
        const int seed = 41;
        uid = uidsOf(1, seed).value(0);
        // Each step starts a new modsim with the same seed, so both rows are found under the one
        // uid. The journals have separate names to keep the two runs apart.
        for (int step = 0; step < changes.size(); ++step) {
            QStringList header{QStringLiteral("uid")};
            QStringList cells{uid};
            for (const QString &change : changes.at(step)) {
                // The name goes into the header and what follows the first "=" into the cell; a
                // further "=" would stay part of the value.
                header << change.section(QLatin1Char('='), 0, 0);
                cells << change.section(QLatin1Char('='), 1);
            }
            const QString sheet = scratch.filePath(QStringLiteral("secrets%1.csv").arg(step));
            QVERIFY(writeFile(sheet, (header.join(QLatin1Char(',')) + QLatin1Char('\n') +
                                      cells.join(QLatin1Char(',')) + QLatin1Char('\n'))
                                         .toUtf8()));
            QProcess apply;
            startApply(apply, scratch.filePath(QStringLiteral("journal%1.jsonl").arg(step)), 1, seed, sheet,
                       environment, working.path());
            QVERIFY(apply.waitForFinished(kLongestApplyMs));
            const QString output = outputOf(apply);
            QVERIFY2(apply.exitStatus() == QProcess::NormalExit && apply.exitCode() == 0, qPrintable(output));
            said += output;
        }
    } else {
        QVERIFY(startSerialModule());
        uid = ModsimRun::listModules(kEveryInterface).value(0).value("uid").toString();
        // The window takes the place from its settings, where the confdevctl runs take it from the
        // environment.
        appSettings->setValue(QStringLiteral("HistoryPath"), location);
        WindowDriver driver;
        QVERIFY(connectWindow(driver));
        driver.selectText("cbxMqttType", QStringLiteral("通用"));
        driver.edit("ltxMqttPassword")->setText(password);
        writeMqttInWindow(driver, 0);
        driver.selectText("cbxMqttType", QStringLiteral("阿里云"));
        driver.edit("ltxMqttAliyunProductKey")->setText(QStringLiteral("pk-1"));
        driver.edit("ltxMqttAliyunDeviceName")->setText(QStringLiteral("dn-1"));
        driver.edit("ltxMqttAliyunDeviceSecret")->setText(secret);
        // One MQTT write has been reported by now, so this waits for the second hint.
        writeMqttInWindow(driver, 1);
        said += driver.hints().join(QLatin1Char('\n'));
    }

    QVector<HistoryEntry> entries;
    // The window may store its row after showing the hint, so the store is opened and read anew
    // until both rows are there.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // An attempt that found just one row must not leave it behind for the next.
            entries.clear();
            HistoryStore store(location, HistoryStore::Access::ReadOnly);
            HistoryFilter filter;
            filter.uid = uid;
            // At least two, not exactly two: a surplus row ends the wait and is then caught by the
            // comparison of the blocks.
            return store.read(filter, &entries) && entries.size() >= 2;
        }(),
        kWaitMs);
    QStringList blocks;
    QStringList secretsAfter;
    for (const HistoryEntry &entry : entries) {
        blocks << entry.block;
        const QJsonObject after = QJsonDocument::fromJson(entry.after.toUtf8()).object();
        // A key that is missing reads as an empty string, so a row with one secret gives "changed"
        // whichever it is. A row that named both would give "changedchanged" and fail.
        secretsAfter << after.value(QStringLiteral("password")).toString() +
                            after.value(QStringLiteral("deviceSecret")).toString();
    }
    QCOMPARE(blocks, (QStringList{"mqtt", "mqtt"}));
    QCOMPARE(secretsAfter, (QStringList{"changed", "changed"}));

    // For the file this is the raw content of the whole folder, so a secret left in a side file of
    // the database counts as well.
    const QString stored =
        onServer ? serverRows().join(QLatin1Char('\n')) : QString::fromUtf8(filesUnder(working.path()));
    QVERIFY(!stored.isEmpty());
    for (const QString &each : {password, secret}) {
        QVERIFY2(!stored.contains(each), qPrintable(each));
        QVERIFY2(!said.contains(each), qPrintable(said));
    }
}

// Makes a full QApplication, which the window's widgets need.
QTEST_MAIN(TestHistoryTeam)
#include "tst_historyteam.moc"
