// Rows a history server cannot take wait in a local outbox and go to the
// server once it is back, each exactly once: the delivery itself, the
// window's queue and its hints, and a confdevctl apply whose server stops
// in the middle (a real server, stopped and started again; modsim modules
// on the private network).
#include "ctlrun.h"
#include "historyfixtures.h"
#include "postgresserver.h"
#include "prj/history/historydelivery.h"
#include "prj/history/historyfilter.h"
#include "prj/history/historyoutbox.h"
#include "prj/history/historystore.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "journalvalues.h"
#include "prj/history/historylocation.h"
#include "ui/windowhistory.h"
#include "appsettings.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char kUid[] = "a41ca55897ee36281c054e72";
const int kModuleCount = 12;
const int kSeed = 71;

HistoryEntry entryFor(const QString &block)
{
    HistoryEntry entry = HistoryFixtures::entry(QLatin1String(kUid), QDateTime::currentDateTimeUtc(), block);
    entry.program = QStringLiteral("window");
    entry.rowId = HistoryEntry::newRowId();
    return entry;
}

QVector<HistoryEntry> entriesFor(const QStringList &blocks)
{
    QVector<HistoryEntry> entries;
    for (const QString &block : blocks) {
        entries << entryFor(block);
    }
    return entries;
}

QStringList blocksIn(const QString &location)
{
    HistoryStore store(location, HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    store.read(HistoryFilter(), &entries);
    QStringList blocks;
    for (const HistoryEntry &entry : entries) {
        blocks << entry.block;
    }
    return blocks;
}

} // namespace

class TestHistoryOutbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsTheServerCannotTakeShouldWaitAndGoOnce();
    void theWindowShouldSayRowsWaitAndSendThemWhenTheServerIsBack();
    void aServerStoppedDuringApplyShouldLoseNoRowAndStoreNoneTwice();

private:
    QString address() const { return server->address(database); }
    QString rowCount(const QString &what = QStringLiteral("*")) const
    {
        return server->query(database, QStringLiteral("SELECT COUNT(%1) FROM changes").arg(what)).value(0);
    }

    std::unique_ptr<PostgresServer> server;
    std::unique_ptr<QTemporaryDir> folder;
    QString database;
    int databaseCount = 0;
};

void TestHistoryOutbox::initTestCase()
{
    server = std::make_unique<PostgresServer>();
    QVERIFY2(server->start(), qPrintable(server->problem()));
}

// Each test its own empty database and folder; the server started again
// if the test before left it stopped.
void TestHistoryOutbox::init()
{
    QVERIFY2(server->start(), qPrintable(server->problem()));
    database = QStringLiteral("outbox%1").arg(++databaseCount);
    QVERIFY2(server->createDatabase(database), qPrintable(server->problem()));
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestHistoryOutbox::cleanup()
{
    delete appSettings;
    appSettings = nullptr;
}

// The server is away: the rows wait in the outbox. Once it is back they
// go first, before the new ones. An outbox whose rows reached the server
// but were not removed (the answer lost) sends them again: stored once.
void TestHistoryOutbox::rowsTheServerCannotTakeShouldWaitAndGoOnce()
{
    const QString outboxPath = folder->filePath(QLatin1String(HistoryOutbox::kFileName));
    server->stop();
    {
        HistoryDelivery delivery(address(), outboxPath, HistoryStore::kPatientBusyTimeoutMs);
        const HistoryDelivery::Outcome first = delivery.deliver(entriesFor({"uart", "eth"}));
        QCOMPARE(first.kept, 2);
        QCOMPARE(first.stillKept, 2);
        QVERIFY(!first.lost);
        QVERIFY2(first.why.systemReason.contains(QLatin1String("No such file or directory")),
                 qPrintable(first.why.systemReason));
        QCOMPARE(delivery.deliver(entriesFor({"mqtt"})).stillKept, 3);
    }
    QCOMPARE(blocksIn(outboxPath), (QStringList{"uart", "eth", "mqtt"}));
    QVERIFY(QFile::copy(outboxPath, folder->filePath(QStringLiteral("before-sending.sqlite"))));

    QVERIFY2(server->start(), qPrintable(server->problem()));
    HistoryDelivery delivery(address(), outboxPath, HistoryStore::kPatientBusyTimeoutMs);
    const HistoryDelivery::Outcome back = delivery.deliver(entriesFor({"can"}));
    QCOMPARE(back.written, 1);
    QCOMPARE(back.sentLater, 3);
    QCOMPARE(back.stillKept, 0);
    QCOMPARE(server->query(database, QStringLiteral("SELECT block FROM changes ORDER BY id")),
             (QStringList{"uart", "eth", "mqtt", "can"}));
    QCOMPARE(HistoryOutbox(outboxPath).waiting(), 0);

    QVERIFY(QFile::remove(outboxPath));
    QVERIFY(QFile::copy(folder->filePath(QStringLiteral("before-sending.sqlite")), outboxPath));
    QCOMPARE(delivery.deliver({}).sentLater, 3);
    QCOMPARE(rowCount(), QStringLiteral("4"));
    QCOMPARE(rowCount(QStringLiteral("DISTINCT row_id")), QStringLiteral("4"));
}

// The window's outbox is beside App.ini; the hint names it and how many
// rows wait, and says so again once they are on the server.
void TestHistoryOutbox::theWindowShouldSayRowsWaitAndSendThemWhenTheServerIsBack()
{
    appSettings = new QSettings(folder->filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    appSettings->setValue(QStringLiteral("HistoryPath"), address());
    appSettings->sync();
    const QString outboxPath = folder->filePath(QLatin1String(HistoryOutbox::kFileName));
    QCOMPARE(WindowHistory::outboxPath(), outboxPath);
    server->stop();
    {
        WindowHistory history;
        QSignalSpy hints(&history, &WindowHistory::hint);
        history.record(entriesFor({"uart", "eth"}));
        QTRY_COMPARE_WITH_TIMEOUT(hints.size(), 1, 20000);
        const QString hint = hints.at(0).at(0).toString();
        QVERIFY2(hint.contains(outboxPath) && hint.contains(QLatin1String("2")), qPrintable(hint));
        QVERIFY2(!hint.contains(QLatin1String("未能保存")), qPrintable(hint)); // not the "lost" hint

        QVERIFY2(server->start(), qPrintable(server->problem()));
        QTRY_COMPARE_WITH_TIMEOUT(hints.size(), 2, 20000);
        QCOMPARE(hints.at(1).at(0).toString(), QStringLiteral("等待中的修改已记入历史（2条）"));
    }
    QCOMPARE(server->query(database, QStringLiteral("SELECT block FROM changes ORDER BY id")),
             (QStringList{"uart", "eth"}));
    QCOMPARE(HistoryOutbox(outboxPath).waiting(), 0);

    // Rows an earlier window left waiting are sent by the next one at its start.
    server->stop();
    {
        WindowHistory history;
        QSignalSpy hints(&history, &WindowHistory::hint);
        history.record(entriesFor({"mqtt"}));
        QTRY_COMPARE_WITH_TIMEOUT(hints.size(), 1, 20000);
    }
    QCOMPARE(HistoryOutbox(outboxPath).waiting(), 1);
    QVERIFY2(server->start(), qPrintable(server->problem()));
    {
        WindowHistory history;
        QSignalSpy hints(&history, &WindowHistory::hint);
        QTRY_COMPARE_WITH_TIMEOUT(hints.size(), 1, 20000);
        QCOMPARE(hints.at(0).at(0).toString(), QStringLiteral("等待中的修改已记入历史（1条）"));
    }
    QCOMPARE(rowCount(), QStringLiteral("3"));
}

// The server stops while confdevctl apply writes a slow segment: every
// module is written and verified all the same, the rows the server missed
// wait in the outbox (stderr says where), and the next apply sends them
// first: every row once, each module's rows in the order they were made.
void TestHistoryOutbox::aServerStoppedDuringApplyShouldLoseNoRowAndStoreNoneTwice()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    UdpModules modules;
    QVERIFY2(modules.start(kModuleCount, kSeed,
                           {QStringLiteral("--interface-mask"), QStringLiteral("0xff"), QStringLiteral("--delay-ms"),
                            QStringLiteral("25")}),
             qPrintable(modules.errorText()));
    QByteArray sheet = "uid,eth.ip,mqtt.clientId\n";
    for (int index = 0; index < kModuleCount; ++index) {
        sheet += QStringLiteral("%1,192.168.1.%2,outbox-%3\n")
                     .arg(modules.uids().at(index))
                     .arg(60 + index)
                     .arg(index)
                     .toUtf8();
    }
    QFile sheetFile(folder->filePath(QStringLiteral("sheet.csv")));
    QVERIFY(sheetFile.open(QIODevice::WriteOnly) && sheetFile.write(sheet) == sheet.size());
    sheetFile.close();
    const QStringList arguments{QStringLiteral("--history"),  address(),
                                QStringLiteral("apply"),      sheetFile.fileName(),
                                QStringLiteral("--wait"),     QStringLiteral("500"),
                                QStringLiteral("--parallel"), QStringLiteral("1")};

    const QString outboxPath =
        QDir(TestSupport::ctlEnvironment(folder->path()).value(QStringLiteral("XDG_DATA_HOME")))
            .filePath(QStringLiteral("confdev/") + QLatin1String(HistoryOutbox::kFileName));
    QFile::remove(outboxPath);

    QProcess apply;
    apply.setProcessEnvironment(TestSupport::ctlEnvironment(folder->path()));
    apply.setWorkingDirectory(folder->path());
    apply.start(TestSupport::builtProgram(QStringLiteral("confdevctl")), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(rowCount().toInt() > 0, 60000);
    server->stop();
    QVERIFY(apply.waitForFinished(120000));
    const QString err = QString::fromUtf8(apply.readAllStandardError());
    QVERIFY2(apply.exitCode() == 0, qPrintable(err));
    for (const QString &uid : modules.uids()) {
        QVERIFY2(writesOf(modules.journal(), uid).count(QStringLiteral("commit")) == 2, qPrintable(uid));
    }
    QVERIFY2(err.contains(QStringLiteral("wait in %1").arg(outboxPath)), qPrintable(err));
    const int kept = HistoryOutbox(outboxPath).waiting();
    QVERIFY2(kept > 0, qPrintable(err));

    QVERIFY2(server->start(), qPrintable(server->problem()));
    QVERIFY2(rowCount().toInt() + kept == 2 * kModuleCount, qPrintable(rowCount()));
    // Listing only reads: it says what waits and sends nothing.
    const CtlRun listing =
        CtlRun::run({QStringLiteral("--history"), address(), QStringLiteral("history")}, folder->path());
    QVERIFY2(listing.exitCode == 0, qPrintable(listing.summary()));
    QVERIFY2(listing.err.contains(QStringLiteral("%1 change(s) wait in %2").arg(kept).arg(outboxPath)),
             qPrintable(listing.summary()));
    QCOMPARE(HistoryOutbox(outboxPath).waiting(), kept);
    // Nothing left to change: the run only sends what waits.
    for (int round = 0; round < 2; ++round) {
        const CtlRun again = CtlRun::run(arguments, folder->path());
        QVERIFY2(again.exitCode == 0, qPrintable(again.summary()));
        QCOMPARE(rowCount(), QString::number(2 * kModuleCount));
        QCOMPARE(rowCount(QStringLiteral("DISTINCT row_id")), QString::number(2 * kModuleCount));
        QCOMPARE(HistoryOutbox(outboxPath).waiting(), 0);
    }
    // A module's rows are one after the other, in the order the program made them.
    const QStringList order = server->query(
        database, QStringLiteral("SELECT uid || ' ' || block FROM changes ORDER BY time, id"));
    for (int index = 0; index + 1 < order.size(); index += 2) {
        QCOMPARE(order.at(index).section(QLatin1Char(' '), 0, 0),
                 order.at(index + 1).section(QLatin1Char(' '), 0, 0));
    }
}

QTEST_MAIN(TestHistoryOutbox)
#include "tst_historyoutbox.moc"
