// The history file: rows written and read back with their filters, the
// schema version and write-ahead log, secrets only as "changed", two
// programs writing at once, files that are not a usable database, readers
// that never change the file, a full disk, another program holding the
// write lock, the user the rows name, the ladder of schema steps and where
// confdevctl finds the file.
#include "ctl/factwording.h"
#include "ctlrun.h"
#include "historyfixtures.h"
#include "prj/document/configfield.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyqueue.h"
#include "prj/history/historyrecorder.h"
#include "prj/history/historystore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// The first four characters differ, "a41c" against "0123", so the short labels made by blocksOf
// tell rows of the two modules apart.
const char kUidA[] = "a41ca55897ee36281c054e72";
const char kUidB[] = "0123456789abcdef01234567";

// Shortens each row to the start of its uid and its block, such as "a41c/uart", and keeps the
// order given. One comparison with a list therefore checks which rows came back and in what order.
QStringList blocksOf(const QVector<HistoryEntry> &entries)
{
    QStringList blocks;
    for (const HistoryEntry &entry : entries) {
        blocks << entry.uid.left(4) + QLatin1Char('/') + entry.block;
    }
    return blocks;
}

// A module with the MQTT block of a generic broker and its password.
ModuleConfig moduleWithPassword(const QString &password)
{
    ModuleConfig config;
    config.device.uid = QLatin1String(kUidA);
    config.device.model = QStringLiteral("ZT-X");
    config.addBlock(ConfigBlock::Mqtt);
    // The fields are set by key, and the result of find is used straight away, so each key here
    // must be one that ConfigField knows.
    ConfigField::find(QStringLiteral("mqtt.serverType"))->setValue(config, QStringLiteral("generic"));
    ConfigField::find(QStringLiteral("mqtt.password"))->setValue(config, password);
    // The client id is the same in each configuration made here and is no secret. The secrets test
    // looks for it in plain text, next to the masked password.
    ConfigField::find(QStringLiteral("mqtt.clientId"))->setValue(config, QStringLiteral("line-7"));
    return config;
}

// A history file as a newer program might leave it: its own schema
// version, no write-ahead log.
bool writeNewerFile(const QString &path, int version)
{
    // The result is kept outside the inner block because the database and query objects must be
    // gone before removeDatabase. Qt warns that the connection is still in use if one of them is
    // left.
    bool written = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        database.setDatabaseName(path);
        QSqlQuery query(database);
        // The chain stops at the first statement that fails, and the caller then gets false. No
        // journal mode is set, so SQLite keeps its default and the folder holds a single file
        // afterwards.
        written = database.open() &&
                  query.exec(QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)")) &&
                  query.exec(QStringLiteral("INSERT INTO schema_version VALUES (%1)").arg(version)) &&
                  query.exec(QStringLiteral("CREATE TABLE changes (id INTEGER PRIMARY KEY, time TEXT, "
                                            "uid TEXT, moved_elsewhere TEXT)"));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    return written;
}

// Runs the shell script in a mount namespace of its own (the host's mounts
// stay as they are); false when this machine does not allow one (not root).
bool runWithOwnMounts(const QString &script, QProcess *process)
{
    // Private propagation keeps mounts made by the script from spreading to the host. The result
    // says that the script ran to an end, not that it succeeded: other exit codes than 125 still
    // give true, so callers check the exit code themselves. A timeout, a crash or a program that
    // cannot be started gives false.
    process->start(QStringLiteral("unshare"),
                   {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                    QStringLiteral("sh"), QStringLiteral("-c"), script});
    return process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit &&
           process->exitCode() != 125;
}

bool mountNamespacesWork()
{
    QProcess probe;
    // The script turns a refused mount into 125, which runWithOwnMounts reports as false. When
    // unshare itself is refused, it ends with an error code of its own, so the exit code must also
    // be compared with 0. The tmpfs on /mnt goes away with the namespace.
    return runWithOwnMounts(QStringLiteral("mount -t tmpfs tmpfs /mnt && exit 0 || exit 125"), &probe) &&
           probe.exitCode() == 0;
}

// The schema version and the columns of the changes table, as SQLite has
// them; the row ids as it holds them, in the order the rows came.
int versionOf(const QString &path, QStringList *columns, QStringList *rowIds = nullptr)
{
    // Stays -1 when the file cannot be opened or has no schema_version table, so a comparison with
    // a real version fails.
    int version = -1;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        database.setDatabaseName(path);
        // Read-only, so looking at a file cannot create a missing one or alter the state under
        // test. The option has to be set before open to take effect.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(database);
        if (database.open() && query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) &&
            query.next()) {
            version = query.value(0).toInt();
        }
        // The names are appended and the list is not cleared first, so a caller that looks twice
        // must empty its list in between.
        query.exec(QStringLiteral("SELECT name FROM pragma_table_info('changes')"));
        while (query.next()) {
            *columns << query.value(0).toString();
        }
        // Asked for separately because a file of the first version has no row_id column. Ordering
        // by id gives the order in which the rows were inserted.
        if (rowIds) {
            query.exec(QStringLiteral("SELECT row_id FROM changes ORDER BY id"));
            while (query.next()) {
                *rowIds << query.value(0).toString();
            }
        }
        // Releases the last statement before the connection is closed.
        query.finish();
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return version;
}

// A file with one row of that module, as the programs write it.
bool writeRowFor(const QString &path, const QString &uid)
{
    // SQLite creates a missing file but not the folders above it, and some callers give paths
    // several folders deep.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The store is local, so it is destroyed on return and the caller finds a file that nothing
    // here still holds open.
    HistoryStore store(path);
    return store.record({HistoryFixtures::entry(uid, QDateTime::currentDateTimeUtc(), QStringLiteral("uart"))});
}

QString quotedForShell(const QString &text)
{
    // Within single quotes the shell takes everything literally except the quote itself. Each one
    // is written as: close the quotes, an escaped quote, open them again. So it's becomes
    // 'it'\''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a test from the slot of the same
// name ending in _data. A new test with rows needs both slots declared.
class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shouldCreateTheFileWithItsSchemaOnFirstUse();
    void shouldReadBackWhatWasRecorded_data();
    void shouldReadBackWhatWasRecorded();
    void secretsShouldOnlyBeRecordedAsChanged();
    void twoProgramsWritingAtOnceShouldLoseNoRow();
    void aFileThatIsNoDatabaseShouldFailSoftly_data();
    void aFileThatIsNoDatabaseShouldFailSoftly();
    void readingShouldNeverChangeTheFile_data();
    void readingShouldNeverChangeTheFile();
    void aReadOnlyFolderShouldBeListed_data();
    void aReadOnlyFolderShouldBeListed();
    void aFullDiskShouldBeNamedAsSqliteSaysIt_data();
    void aFullDiskShouldBeNamedAsSqliteSaysIt();
    void theUserShouldComeFromTheSystemWithoutTheEnvironment();
    void aHeldLockShouldDelayRowsNotLoseThem();
    void aLaterStepShouldMigrateNotRefuse_data();
    void aLaterStepShouldMigrateNotRefuse();
    void aFileOfTheFirstVersionShouldGainRowIds();
    void confdevctlShouldFindTheHistoryInOrder_data();
    void confdevctlShouldFindTheHistoryInOrder();

private:
    // Replacing the pointer deletes the previous folder with all its files, so nothing carries
    // over from one test to the next.
    std::unique_ptr<QTemporaryDir> folder;
    QString path() const { return folder->filePath(QStringLiteral("history.sqlite")); }
};

// Qt Test calls this before each test function and again for each of its data rows, so each row
// starts with an empty folder and no history file. If it fails, that test is not run.
void TestHistoryStore::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestHistoryStore::shouldCreateTheFileWithItsSchemaOnFirstUse()
{
    {
        HistoryStore store(path());
        // Constructing a store must leave the disk alone; the file appears with the first record.
        QVERIFY(!QFile::exists(path()));
        QVERIFY2(store.record({HistoryFixtures::entry(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(),
                                        QStringLiteral("uart"))}),
                 qPrintable(FactWording::history(store.failure())));
    }
    QVERIFY(QFile::exists(path()));
    {
        // A plain SQLite connection looks at the file, so the check does not depend on the store's
        // own idea of its schema. The store has been destroyed by now.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        database.setDatabaseName(path());
        QVERIFY(database.open());
        QSqlQuery query(database);
        // Every step of the ladder, once each.
        QVERIFY(query.exec(QStringLiteral("SELECT MAX(version), COUNT(*) FROM schema_version")) &&
                query.next());
        // The highest version alone would not show a step that left no entry or left two. With the
        // count equal to it as well, the table holds as many entries as there are steps.
        QCOMPARE(query.value(0).toInt(), HistoryStore::kSchemaVersion);
        QCOMPARE(query.value(1).toInt(), HistoryStore::kSchemaVersion);
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestHistoryStore::shouldReadBackWhatWasRecorded_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("sinceDaysAgo"); // -1: no lower bound
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("everything, oldest first")
        << QString() << -1 << QStringList{"a41c/uart", "0123/eth", "a41c/mqtt"};
    QTest::newRow("one module") << QString::fromLatin1(kUidA) << -1 << QStringList{"a41c/uart", "a41c/mqtt"};
    // The uart row is three days old and falls before the bound of one day; eth is a minute old
    // and mqtt is from now, so both stay.
    QTest::newRow("since yesterday") << QString() << 1 << QStringList{"0123/eth", "a41c/mqtt"};
    QTest::newRow("one module since yesterday") << QString::fromLatin1(kUidB) << 1 << QStringList{"0123/eth"};
    QTest::newRow("unknown module") << QStringLiteral("ffffffffffffffffffffffff") << -1 << QStringList();
}

void TestHistoryStore::shouldReadBackWhatWasRecorded()
{
    QFETCH(QString, uid);
    QFETCH(int, sinceDaysAgo);
    QFETCH(QStringList, expected);
    // Taken once, so the recorded times and the bound of the filter are measured from the same
    // instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QHash<QString, QDateTime> timeOfBlock{{QStringLiteral("uart"), now.addDays(-3)},
                                                {QStringLiteral("eth"), now.addSecs(-60)},
                                                {QStringLiteral("mqtt"), now}};
    {
        HistoryStore store(path());
        QVERIFY(store.record(
            {HistoryFixtures::entry(QLatin1String(kUidA), timeOfBlock.value("uart"), QStringLiteral("uart"))}));
        // Two modules in one call, after an earlier call with one row: the rows must come back in
        // order across calls and within one.
        QVERIFY(store.record(
            {HistoryFixtures::entry(QLatin1String(kUidB), timeOfBlock.value("eth"), QStringLiteral("eth")),
             HistoryFixtures::entry(QLatin1String(kUidA), timeOfBlock.value("mqtt"), QStringLiteral("mqtt"))}));
    }
    // A second store, opened after the first is gone, so the rows must come from the file and not
    // from memory.
    HistoryStore reader(path());
    HistoryFilter filter;
    filter.uid = uid;
    // With -1 the time is left unset, which stands for no lower bound. A 1 gives now minus one
    // day.
    if (sinceDaysAgo >= 0) {
        filter.since = now.addDays(-sinceDaysAgo);
    }
    QVector<HistoryEntry> entries;
    QVERIFY2(reader.read(filter, &entries), qPrintable(FactWording::history(reader.failure())));
    QCOMPARE(blocksOf(entries), expected);
    for (const HistoryEntry &entry : entries) {
        // The comparison is exact, so the milliseconds of the time have to survive being stored
        // and read.
        QCOMPARE(entry.time, timeOfBlock.value(entry.block));
        QCOMPARE(entry.time.timeSpec(), Qt::UTC);
        QCOMPARE(entry.after, QStringLiteral("{\"address\":7}"));
        QCOMPARE(entry.readBackResult, QStringLiteral("verified"));
    }
}

void TestHistoryStore::secretsShouldOnlyBeRecordedAsChanged()
{
    // The two configurations differ in the password alone, so whatever the row says about a change
    // comes from that field.
    const ModuleConfig before = moduleWithPassword(QStringLiteral("old-Secret-1"));
    ModuleConfig wanted = moduleWithPassword(QStringLiteral("new-Secret-2"));
    ApplyReport report;
    ApplyReport::Block block;
    // One verified block in the report gives one row in the history.
    block.block = ConfigBlock::Mqtt;
    block.outcome = ApplyReport::Outcome::Verified;
    report.blocks = {block};
    const QVector<HistoryEntry> entries =
        HistoryRecorder::fromApply(HistoryEntry::stamped(QStringLiteral("window")), before, wanted, report);
    QCOMPARE(entries.size(), 1);
    // The new value is replaced by the word "changed", while an ordinary field such as the client
    // id is written as it is.
    QVERIFY2(entries.at(0).after.contains(QLatin1String("\"password\":\"changed\"")),
             qPrintable(entries.at(0).after));
    QVERIFY2(entries.at(0).after.contains(QLatin1String("\"clientId\":\"line-7\"")),
             qPrintable(entries.at(0).after));
    // The old side does not mention the password at all, not even as a masked value.
    QVERIFY(!entries.at(0).before.contains(QLatin1String("password")));
    {
        HistoryStore store(path());
        QVERIFY(store.record(entries));
    }
    // Not in the file either, in any form.
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // Rows can still be in the write-ahead log rather than in the main file, so both are searched.
    // A missing log is fine: its content has then been moved to the main file.
    QFile log(path() + QStringLiteral("-wal"));
    if (log.open(QIODevice::ReadOnly)) {
        bytes += log.readAll();
    }
    // Both passwords contain "Secret", so one search covers the old and the new one.
    QVERIFY(!bytes.contains("Secret"));

    // The same password again is no change, and not mentioned.
    wanted = moduleWithPassword(QStringLiteral("old-Secret-1"));
    // The verified block still gives a row although no field differs, which is why the first entry
    // can be read here.
    const QVector<HistoryEntry> same =
        HistoryRecorder::fromApply(HistoryEntry::stamped(QStringLiteral("window")), before, wanted, report);
    QVERIFY(!same.at(0).after.contains(QLatin1String("password")));
}

void TestHistoryStore::twoProgramsWritingAtOnceShouldLoseNoRow()
{
    const int perWriter = 200;
    QProcess first;
    QProcess second;
    const QString writer = TestSupport::builtProgram(QStringLiteral("historywriter"));
    // Both programs are started before either is waited for, so their writes overlap and they
    // compete for the write lock.
    first.start(writer, {path(), QStringLiteral("first"), QString::number(perWriter)});
    second.start(writer, {path(), QStringLiteral("second"), QString::number(perWriter)});
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    HistoryStore reader(path());
    QVector<HistoryEntry> entries;
    QVERIFY(reader.read(HistoryFilter(), &entries));
    // The total alone could hide a lost row behind a doubled one. With 200 rows from each writer
    // there must be 400 rows and also 400 different uids.
    QSet<QString> uids;
    for (const HistoryEntry &entry : entries) {
        uids.insert(entry.uid);
    }
    QCOMPARE(entries.size(), 2 * perWriter);
    QCOMPARE(uids.size(), 2 * perWriter);
}

void TestHistoryStore::aFileThatIsNoDatabaseShouldFailSoftly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedWarning");
    QTest::newRow("text") << QByteArray(8192, 'x') << QStringLiteral("not a database");
    QByteArray damaged(8192, '\xA5');
    // Puts the signature of SQLite at the front, so the file passes for a database and fails
    // later, on the nonsense behind it. The length 16 is given because the signature ends in a
    // zero byte that belongs to it.
    damaged.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    QTest::newRow("damaged database") << damaged << QStringLiteral("not usable");
}

void TestHistoryStore::aFileThatIsNoDatabaseShouldFailSoftly()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedWarning);
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    HistoryStore store(path());
    // A failure is reported by the return value and by failure(), and the file that could not be
    // used is named in the message.
    QVERIFY(!store.record(
        {HistoryFixtures::entry(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(), QStringLiteral("uart"))}));
    QVERIFY2(FactWording::history(store.failure()).contains(expectedWarning),
             qPrintable(FactWording::history(store.failure())));
    QVERIFY(FactWording::history(store.failure()).contains(path()));
    QVector<HistoryEntry> entries;
    // The same store is asked again after its failed write: reading must fail too and leave the
    // caller's list empty.
    QVERIFY(!store.read(HistoryFilter(), &entries));
    QVERIFY(entries.isEmpty());
}

void TestHistoryStore::readingShouldNeverChangeTheFile_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("byWriter");
    QTest::addColumn<bool>("usable");
    QTest::newRow("this version, read") << HistoryStore::kSchemaVersion << false << true;
    QTest::newRow("newer version, read") << HistoryStore::kSchemaVersion + 1 << false << false;
    // A writer must leave a newer file alone just as a reader does, so the record is refused
    // before anything is written.
    QTest::newRow("newer version, written to") << HistoryStore::kSchemaVersion + 1 << true << false;
}

// Neither bytes nor times change, and no log or shared memory is left.
void TestHistoryStore::readingShouldNeverChangeTheFile()
{
    QFETCH(int, version);
    QFETCH(bool, byWriter);
    QFETCH(bool, usable);
    // The store can write a file of its own version only; the newer one is built by hand with
    // plain SQL.
    if (version == HistoryStore::kSchemaVersion) {
        HistoryStore writer(path());
        QVERIFY(writer.record({HistoryFixtures::entry(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(), "uart")}));
    } else {
        QVERIFY(writeNewerFile(path(), version));
    }
    const QStringList before = HistoryFixtures::folderState(folder->path());
    // One entry means the writer has closed properly: the log and the shared memory file are gone,
    // so any that show up later come from the access under test.
    QCOMPARE(before.size(), 1);
    QTest::qWait(20); // a changed file would show a later time

    HistoryStore store(path(), byWriter ? HistoryStore::Access::ReadWrite : HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    // The row needs no valid time, since the one case that writes is expected to be refused.
    const bool worked = byWriter ? store.record({HistoryFixtures::entry(QLatin1String(kUidB), QDateTime(), "eth")})
                                 : store.read(HistoryFilter(), &entries);
    QCOMPARE(worked, usable);
    if (usable) {
        QCOMPARE(blocksOf(entries), QStringList{"a41c/uart"});
    } else {
        QVERIFY2(FactWording::history(store.failure())
                     .contains(QStringLiteral("newer version (schema %1)").arg(version)),
                 qPrintable(FactWording::history(store.failure())));
    }
    // Checked for the refused cases too: a failed open must not leave traces either.
    QCOMPARE(HistoryFixtures::folderState(folder->path()), before);

    // The command line's reader is the same, with its exit code.
    if (!byWriter) {
        // The command ends with 0 when it could list the rows and with 3 when the file is of a
        // newer version. The writing case is left out because this command only reads.
        const CtlRun run = CtlRun::run({QStringLiteral("history")}, folder->path());
        QVERIFY2(run.exitCode == (usable ? 0 : 3), qPrintable(run.summary()));
        QCOMPARE(HistoryFixtures::folderState(folder->path()), before);
    }
}

void TestHistoryStore::aReadOnlyFolderShouldBeListed_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::newRow("checkpointed") << false;
    QTest::newRow("rows still in the write-ahead log") << true;
}

// Read-only media, mounted so even root cannot write there: confdevctl
// history lists every row, those only in the log too.
void TestHistoryStore::aReadOnlyFolderShouldBeListed()
{
    QFETCH(bool, withLog);
    // Without the right to mount there is no way to make the folder read-only for root, so the
    // test is skipped and not failed.
    if (!mountNamespacesWork()) {
        QSKIP("needs a mount namespace of its own (root)");
    }
    const QString media = folder->filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(media));
    // The file under test is a copy in a folder of its own, so the writer's files stay outside the
    // part that becomes read-only.
    const QString copy = media + QStringLiteral("/history.sqlite");
    {
        HistoryStore writer(path());
        QVERIFY(writer.record({HistoryFixtures::entry(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(), "uart"),
                               HistoryFixtures::entry(QLatin1String(kUidB), QDateTime::currentDateTimeUtc(), "eth")}));
        if (withLog) {
            // The writer still has it open: the rows are in the log only.
            QVERIFY(QFile::copy(path() + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
            QVERIFY(QFile::copy(path(), copy));
        }
    }
    if (!withLog) {
        // The writer has been closed by now and its rows have moved from the log to the main file,
        // so this one file is the whole history.
        QVERIFY(QFile::copy(path(), copy));
    }
    const QStringList before = HistoryFixtures::folderState(media);
    const QString script =
        QStringLiteral("mount --bind %1 %1 && mount -o remount,bind,ro %1 %1 && cd %1 && "
                       "! touch probe 2>/dev/null && exec %2 --history history.sqlite history "
                       "--format json")
            .arg(quotedForShell(media),
                 quotedForShell(TestSupport::builtProgram(QStringLiteral("confdevctl"))));
    QProcess process;
    QVERIFY(runWithOwnMounts(script, &process));
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(out).object().value(QStringLiteral("changes")).toArray();
    // In the case with the log, a reader that looked at the main file alone would miss the rows.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(HistoryFixtures::folderState(media), before);
}

void TestHistoryStore::aFullDiskShouldBeNamedAsSqliteSaysIt_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("no room for the file") << QStringLiteral("4k");
    // The two sizes make the failure come at different moments: while the file is being set up, or
    // later, when rows have already gone in.
    QTest::newRow("room for a few rows") << QStringLiteral("64k");
}

// A small file system of its own, filled by a writer until it fails.
void TestHistoryStore::aFullDiskShouldBeNamedAsSqliteSaysIt()
{
    QFETCH(QString, size);
    if (!mountNamespacesWork()) {
        QSKIP("needs a mount namespace of its own (root)");
    }
    const QString disk = folder->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=%1 tmpfs %2 && exec %3 %2/history.sqlite writer 100000")
            .arg(size, quotedForShell(disk), quotedForShell(TestSupport::builtProgram("historywriter")));
    QProcess process;
    QVERIFY(runWithOwnMounts(script, &process));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // An exit code of 0 would mean that all rows were written and the disk was never full.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(QLatin1String("database or disk is full")), qPrintable(err));
    // Qt's SQLite driver reports a parameter count mismatch when a statement that could not be
    // prepared is executed. That text would hide the real cause, so it must not appear.
    QVERIFY2(!err.contains(QLatin1String("Parameter count")), qPrintable(err));
}

void TestHistoryStore::theUserShouldComeFromTheSystemWithoutTheEnvironment()
{
    // The expected name comes from the account database for the effective user, which does not
    // depend on environment variables.
    const struct passwd *account = getpwuid(geteuid());
    QVERIFY(account);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A service may be started without these variables, and the rows should still name a user.
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        environment.remove(QLatin1String(variable));
    }
    QProcess writer;
    writer.setProcessEnvironment(environment);
    // A separate program writes the row, since the environment is changed for that process and not
    // for this one.
    writer.start(TestSupport::builtProgram(QStringLiteral("historywriter")),
                 {path(), QStringLiteral("service"), QStringLiteral("1")});
    QVERIFY(writer.waitForFinished(60000));
    QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
    HistoryStore reader(path(), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    QVERIFY(reader.read(HistoryFilter(), &entries));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).user, QString::fromLocal8Bit(account->pw_name));
}

// Another program holds the write lock (an open sqlite3 session): the
// queue says the rows wait, keeps them, and writes them once it is free;
// what still waits at the end is handed back, not dropped.
void TestHistoryStore::aHeldLockShouldDelayRowsNotLoseThem()
{
    QProcess holder;
    holder.start(TestSupport::builtProgram(QStringLiteral("historywriter")),
                 {QStringLiteral("--hold"), path()});
    // The holder prints "held" once it has the lock. Without waiting for it the queue could write
    // first, and the test would prove nothing.
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    HistoryQueue queue(path(), path() + QStringLiteral(".outbox"));
    // The spies are set up before the first record, so no early signal is missed.
    QSignalSpy delayed(&queue, &HistoryQueue::delayed);
    QSignalSpy caughtUp(&queue, &HistoryQueue::caughtUp);
    QSignalSpy failed(&queue, &HistoryQueue::failed);
    queue.record({HistoryFixtures::entry(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(), "uart")});
    queue.record({HistoryFixtures::entry(QLatin1String(kUidB), QDateTime::currentDateTimeUtc(), "eth")});
    // Rows given at once are tried together: said once or twice, both wait.
    QTRY_VERIFY_WITH_TIMEOUT(!delayed.isEmpty() && delayed.constLast().at(1).toInt() == 2, 10000);
    const QString why = FactWording::history(delayed.at(0).at(0).value<HistoryFailure>());
    QVERIFY2(why.contains(QLatin1String("locked")), qPrintable(why));
    QCOMPARE(queue.waiting(), 2);
    // In write-ahead mode a reader is not blocked by the program holding the write lock. The list
    // must still be empty, because both rows are waiting in the queue.
    HistoryStore reader(path(), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    QVERIFY(reader.read(HistoryFilter(), &entries));
    QVERIFY(entries.isEmpty());

    // A line on its input makes the holder let go of the lock and end.
    holder.write("\n");
    QVERIFY(holder.waitForFinished(30000));
    // The queue tries again without being told: one signal reports that both rows are written, and
    // they are in the file in the order they were given.
    QTRY_COMPARE_WITH_TIMEOUT(caughtUp.size(), 1, 10000);
    QCOMPARE(caughtUp.at(0).at(0).toInt(), 2);
    QCOMPARE(queue.waiting(), 0);
    QVERIFY(reader.read(HistoryFilter(), &entries));
    QCOMPARE(blocksOf(entries), (QStringList{"a41c/uart", "0123/eth"}));
    // A held lock counts as a delay and must not be reported as a failure.
    QCOMPARE(failed.size(), 0);

    // Held again to the end: the last row comes back to the caller.
    holder.start(TestSupport::builtProgram(QStringLiteral("historywriter")),
                 {QStringLiteral("--hold"), path()});
    QVERIFY(holder.waitForReadyRead(30000));
    // The spy keeps the signals from the first part, so the new one is recognised by the count
    // going up by one.
    const int delayedBefore = delayed.size();
    queue.record({HistoryFixtures::entry(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(), "mqtt")});
    // Waiting for the signal makes sure a write was tried and refused before the queue is
    // finished.
    QTRY_COMPARE_WITH_TIMEOUT(delayed.size(), delayedBefore + 1, 10000);
    // The holder still has the lock, so the row cannot be written and has to come back here.
    const QVector<HistoryEntry> left = queue.finish();
    QCOMPARE(blocksOf(left), QStringList{"a41c/mqtt"});
    holder.write("\n");
    QVERIFY(holder.waitForFinished(30000));
}

void TestHistoryStore::aLaterStepShouldMigrateNotRefuse_data()
{
    QTest::addColumn<bool>("olderFile"); // a file of this program's version, with a row
    QTest::addColumn<QStringList>("stepTwo");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("version");
    const QStringList addColumn{QStringLiteral("ALTER TABLE changes ADD COLUMN note TEXT")};
    // The first statement of this step works and the second fails. The note column must then be
    // gone again, which shows that the step is undone as a whole.
    const QStringList failing = addColumn + QStringList{QStringLiteral("UPDATE no_such_table SET x = 1")};
    const int top = HistoryStore::kSchemaVersion;
    QTest::newRow("new file, every step") << false << addColumn << true << top + 1;
    QTest::newRow("older file, its missing step") << true << addColumn << true << top + 1;
    QTest::newRow("older file, a failing step undone") << true << failing << false << top;
    // The failing step is the last one. The steps before it are already committed, so the file
    // exists with a valid schema but without the row.
    QTest::newRow("new file, the steps before kept") << false << failing << false << top;
}

// A ladder one step above this program's: an older file climbs it, each step
// in a transaction of its own (a failing one leaves the file as the step
// before left it); the climbed file is then a newer one to this program.
void TestHistoryStore::aLaterStepShouldMigrateNotRefuse()
{
    QFETCH(bool, olderFile);
    QFETCH(QStringList, stepTwo);
    QFETCH(bool, usable);
    QFETCH(int, version);
    if (olderFile) {
        QVERIFY(writeRowFor(path(), QLatin1String(kUidA)));
    }
    // The added step gets the number after the last one, so a file that climbs it is one version
    // above kSchemaVersion.
    HistorySchema ladder = HistorySchema::current();
    ladder.addStep(stepTwo);
    {
        HistoryStore store(path(), HistoryStore::Access::ReadWrite, ladder);
        // The ladder is climbed as part of the first write. When a step fails, the row is not
        // written either.
        QCOMPARE(store.record({HistoryFixtures::entry(QLatin1String(kUidB), QDateTime::currentDateTimeUtc(), "eth")}),
                 usable);
        if (!usable) {
            QVERIFY2(FactWording::history(store.failure()).contains(QLatin1String("no such table")),
                     qPrintable(FactWording::history(store.failure())));
        }
    }
    QStringList columns;
    QCOMPARE(versionOf(path(), &columns), version);
    QCOMPARE(columns.contains(QStringLiteral("note")), usable);

    // A reader refuses a file newer than its own ladder, so the longer ladder is needed to read
    // one that has climbed the extra step.
    HistoryStore reader(path(), HistoryStore::Access::ReadOnly,
                        version > HistoryStore::kSchemaVersion ? ladder : HistorySchema::current());
    QVector<HistoryEntry> entries;
    QVERIFY2(reader.read(HistoryFilter(), &entries), qPrintable(FactWording::history(reader.failure())));
    // The old row stays in both outcomes, and the new one is there when the step worked. An older
    // file with a failing step therefore lists "a41c/uart" alone.
    QStringList expected;
    if (olderFile) {
        expected << QStringLiteral("a41c/uart");
    }
    if (usable) {
        expected << QStringLiteral("0123/eth");
    }
    QCOMPARE(blocksOf(entries), expected);

    HistoryStore thisProgram(path(), HistoryStore::Access::ReadOnly);
    // With its normal ladder the store reads the file as long as the version is still its own, and
    // refuses it one step higher.
    QCOMPARE(thisProgram.read(HistoryFilter(), &entries), version == HistoryStore::kSchemaVersion);
}

// A file written before rows had ids climbs to the step that adds them,
// keeps its rows, and from then on keeps a row sent twice once. Its old
// rows are read with an id of their own before the step, two alike
// included, and the step gives them the same ones: a copy made before it
// and one made after it are the same rows.
void TestHistoryStore::aFileOfTheFirstVersionShouldGainRowIds()
{
    // The time is fixed and the same entry is written twice, so the two rows do not differ in
    // content. An id made from the content alone would be the same for both.
    const QDateTime time =
        QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00.000Z"), Qt::ISODateWithMs);
    const HistoryEntry old = HistoryFixtures::entry(QLatin1String(kUidA), time, "uart");
    QVERIFY(HistoryFixtures::writeFirstVersion(path(), {old, old}));
    QStringList columns;
    QCOMPARE(versionOf(path(), &columns), 1);
    QVERIFY(!columns.contains(QStringLiteral("row_id")));
    QStringList oldIds;
    {
        // Opened read-only, so the ids are worked out while reading and the file stays at version
        // 1.
        HistoryStore reader(path(), HistoryStore::Access::ReadOnly);
        QVector<HistoryEntry> entries;
        QVERIFY2(reader.read(HistoryFilter(), &entries), qPrintable(FactWording::history(reader.failure())));
        QCOMPARE(entries.size(), 2);
        oldIds = QStringList{entries.at(0).rowId, entries.at(1).rowId};
        QVERIFY(!oldIds.at(0).isEmpty());
        QVERIFY(oldIds.at(0) != oldIds.at(1));
    }

    HistoryEntry entry = HistoryFixtures::entry(QLatin1String(kUidB), QDateTime::currentDateTimeUtc(), "eth");
    entry.rowId = HistoryEntry::newRowId();
    {
        HistoryStore store(path());
        QVERIFY2(store.record({entry}), qPrintable(FactWording::history(store.failure())));
        // Sending the same row again counts as success, though nothing is added. A caller that
        // does not know whether its first try arrived can simply repeat it.
        QVERIFY(store.record({entry}));
    }
    // versionOf appends to the list, which still holds the columns of the first look.
    columns.clear();
    QStringList rowIds;
    QCOMPARE(versionOf(path(), &columns, &rowIds), HistoryStore::kSchemaVersion);
    QVERIFY(columns.contains(QStringLiteral("row_id")));
    // Three ids in this order show both things at once: the step gave the old rows the ids they
    // were read with, and the row sent twice is there once.
    QCOMPARE(rowIds, (QStringList{oldIds.at(0), oldIds.at(1), entry.rowId}));
    HistoryStore reader(path(), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    QVERIFY(reader.read(HistoryFilter(), &entries));
    QCOMPARE(blocksOf(entries), (QStringList{"a41c/uart", "a41c/uart", "0123/eth"}));
    QCOMPARE(entries.at(2).rowId, entry.rowId);
}

void TestHistoryStore::confdevctlShouldFindTheHistoryInOrder_data()
{
    // Each candidate file holds one row of its own module; the row listed
    // names the file read. Empty: not set.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("expectedFile");
    QTest::newRow("per-user file in XDG_DATA_HOME") << QString() << QString() << "data"
                                                    << "data/confdev/history.sqlite";
    QTest::newRow("~/.local/share without XDG_DATA_HOME")
        << QString() << QString() << QString() << "home/.local/share/confdev/history.sqlite";
    // The XDG rules call for absolute paths. A history file does exist under the relative folder,
    // so following the variable would be noticed by the wrong uid.
    QTest::newRow("relative XDG_DATA_HOME ignored") << QString() << QString() << "relative"
                                                    << "home/.local/share/confdev/history.sqlite";
    QTest::newRow("CONFDEV_HISTORY over the per-user file") << QString() << "variable.sqlite"
                                                            << "data"
                                                            << "variable.sqlite";
    QTest::newRow("--history over CONFDEV_HISTORY") << "option.sqlite"
                                                    << "variable.sqlite"
                                                    << "data"
                                                    << "option.sqlite";
    // The leading "=" tells the test to join the value to the option as one argument instead of
    // passing two.
    QTest::newRow("--history=FILE") << "=option.sqlite"
                                    << "variable.sqlite"
                                    << "data"
                                    << "option.sqlite";
}

void TestHistoryStore::confdevctlShouldFindTheHistoryInOrder()
{
    QFETCH(QString, option);
    QFETCH(QString, variable);
    QFETCH(QString, dataHome);
    QFETCH(QString, expectedFile);
    const QDir top(folder->path());
    // All five files exist in each case, so the choice is made by rank and not because the others
    // are missing.
    const QStringList candidates{"data/confdev/history.sqlite", "home/.local/share/confdev/history.sqlite",
                                 "relative/confdev/history.sqlite", "variable.sqlite", "option.sqlite"};
    QHash<QString, QString> uidOf;
    for (const QString &candidate : candidates) {
        // Numbers the files from 1 and pads with zeros to the 24 characters of a uid, so the first
        // is 000000000000000000000001. The size is read before the insert, which keeps the numbers
        // unique.
        const QString uid = QStringLiteral("%1").arg(uidOf.size() + 1, 24, 10, QLatin1Char('0'));
        uidOf.insert(candidate, uid);
        QVERIFY(writeRowFor(top.filePath(candidate), uid));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME is moved into the test folder and both variables are removed first, so the settings and
    // the history of whoever runs the tests play no part.
    environment.insert(QStringLiteral("HOME"), top.filePath(QStringLiteral("home")));
    environment.remove(QLatin1String(HistoryLocation::kVariable));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    if (!variable.isEmpty()) {
        environment.insert(QLatin1String(HistoryLocation::kVariable), top.filePath(variable));
    }
    if (!dataHome.isEmpty()) {
        // The relative value is passed on as it is, because being relative is what that case
        // tests. The other values become full paths.
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           dataHome == QLatin1String("relative") ? dataHome : top.filePath(dataHome));
    }
    QStringList arguments;
    if (option.startsWith(QLatin1Char('='))) {
        // Gives "--history=option.sqlite" as a single argument.
        arguments << QStringLiteral("--history") + option;
    } else if (!option.isEmpty()) {
        arguments << QStringLiteral("--history") << option; // relative: from the working folder
    }
    arguments << QStringLiteral("history") << QStringLiteral("--format") << QStringLiteral("json");
    const CtlRun run = CtlRun::run(arguments, folder->path(), environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.summary()));
    const QJsonArray rows = run.jsonList(QStringLiteral("changes"));
    // One row means that one file was read and that the rows of several files were not merged; its
    // uid then says which file it was.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value(QStringLiteral("uid")).toString(), uidOf.value(expectedFile));
}

// Uses an application object without a GUI, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
