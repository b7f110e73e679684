// The history file: rows written and read back with their filters, the
// schema version and write-ahead log, secrets only as "changed", two
// programs writing at once, and files that are not a usable database.
#include "prj/config/configfield.h"
#include "prj/history/historyrecorder.h"
#include "prj/history/historystore.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kUidA[] = "a41ca55897ee36281c054e72";
const char kUidB[] = "0123456789abcdef01234567";

HistoryEntry entryFor(const QString &uid, const QDateTime &time, const QString &block)
{
    HistoryEntry entry = HistoryEntry::stamped(QStringLiteral("command line"));
    entry.time = time;
    entry.uid = uid;
    entry.model = QStringLiteral("ZT-X");
    entry.transport = QStringLiteral("ethernet uid ") + uid;
    entry.block = block;
    entry.before = QStringLiteral("{\"address\":1}");
    entry.after = QStringLiteral("{\"address\":7}");
    entry.commitResult = QStringLiteral("committed");
    entry.readBackResult = QStringLiteral("verified");
    return entry;
}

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
    ConfigField::find(QStringLiteral("mqtt.serverType"))->setValue(config, QStringLiteral("generic"));
    ConfigField::find(QStringLiteral("mqtt.password"))->setValue(config, password);
    ConfigField::find(QStringLiteral("mqtt.clientId"))->setValue(config, QStringLiteral("line-7"));
    return config;
}

} // namespace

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

private:
    std::unique_ptr<QTemporaryDir> folder;
    QString path() const { return folder->filePath(QStringLiteral("history.sqlite")); }
};

void TestHistoryStore::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestHistoryStore::shouldCreateTheFileWithItsSchemaOnFirstUse()
{
    {
        HistoryStore store(path());
        QVERIFY(!QFile::exists(path()));
        QVERIFY2(store.record({entryFor(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(),
                                        QStringLiteral("uart"))}),
                 qPrintable(store.warning()));
    }
    QVERIFY(QFile::exists(path()));
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        database.setDatabaseName(path());
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("SELECT version FROM schema_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), HistoryStore::kSchemaVersion);
        QVERIFY(!query.next());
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
    QTest::newRow("since yesterday") << QString() << 1 << QStringList{"0123/eth", "a41c/mqtt"};
    QTest::newRow("one module since yesterday") << QString::fromLatin1(kUidB) << 1 << QStringList{"0123/eth"};
    QTest::newRow("unknown module") << QStringLiteral("ffffffffffffffffffffffff") << -1 << QStringList();
}

void TestHistoryStore::shouldReadBackWhatWasRecorded()
{
    QFETCH(QString, uid);
    QFETCH(int, sinceDaysAgo);
    QFETCH(QStringList, expected);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QHash<QString, QDateTime> timeOfBlock{{QStringLiteral("uart"), now.addDays(-3)},
                                                {QStringLiteral("eth"), now.addSecs(-60)},
                                                {QStringLiteral("mqtt"), now}};
    {
        HistoryStore store(path());
        QVERIFY(store.record(
            {entryFor(QLatin1String(kUidA), timeOfBlock.value("uart"), QStringLiteral("uart"))}));
        QVERIFY(store.record(
            {entryFor(QLatin1String(kUidB), timeOfBlock.value("eth"), QStringLiteral("eth")),
             entryFor(QLatin1String(kUidA), timeOfBlock.value("mqtt"), QStringLiteral("mqtt"))}));
    }
    HistoryStore reader(path());
    HistoryFilter filter;
    filter.uid = uid;
    if (sinceDaysAgo >= 0) {
        filter.since = now.addDays(-sinceDaysAgo);
    }
    QVector<HistoryEntry> entries;
    QVERIFY2(reader.read(filter, &entries), qPrintable(reader.warning()));
    QCOMPARE(blocksOf(entries), expected);
    for (const HistoryEntry &entry : entries) {
        QCOMPARE(entry.time, timeOfBlock.value(entry.block));
        QCOMPARE(entry.time.timeSpec(), Qt::UTC);
        QCOMPARE(entry.after, QStringLiteral("{\"address\":7}"));
        QCOMPARE(entry.readBackResult, QStringLiteral("verified"));
    }
}

void TestHistoryStore::secretsShouldOnlyBeRecordedAsChanged()
{
    const ModuleConfig before = moduleWithPassword(QStringLiteral("old-Secret-1"));
    ModuleConfig wanted = moduleWithPassword(QStringLiteral("new-Secret-2"));
    ApplyReport report;
    ApplyReport::Block block;
    block.block = ConfigBlock::Mqtt;
    block.outcome = ApplyReport::Outcome::Verified;
    report.blocks = {block};
    const QVector<HistoryEntry> entries =
        HistoryRecorder::fromApply(HistoryEntry::stamped(QStringLiteral("window")), before, wanted, report);
    QCOMPARE(entries.size(), 1);
    QVERIFY2(entries.at(0).after.contains(QLatin1String("\"password\":\"changed\"")),
             qPrintable(entries.at(0).after));
    QVERIFY2(entries.at(0).after.contains(QLatin1String("\"clientId\":\"line-7\"")),
             qPrintable(entries.at(0).after));
    QVERIFY(!entries.at(0).before.contains(QLatin1String("password")));
    {
        HistoryStore store(path());
        QVERIFY(store.record(entries));
    }
    // Not in the file either, in any form.
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QFile log(path() + QStringLiteral("-wal"));
    if (log.open(QIODevice::ReadOnly)) {
        bytes += log.readAll();
    }
    QVERIFY(!bytes.contains("Secret"));

    // The same password again is no change, and not mentioned.
    wanted = moduleWithPassword(QStringLiteral("old-Secret-1"));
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
    first.start(writer, {path(), QStringLiteral("first"), QString::number(perWriter)});
    second.start(writer, {path(), QStringLiteral("second"), QString::number(perWriter)});
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    HistoryStore reader(path());
    QVector<HistoryEntry> entries;
    QVERIFY(reader.read(HistoryFilter(), &entries));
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
    QVERIFY(!store.record(
        {entryFor(QLatin1String(kUidA), QDateTime::currentDateTimeUtc(), QStringLiteral("uart"))}));
    QVERIFY2(store.warning().contains(expectedWarning), qPrintable(store.warning()));
    QVERIFY(store.warning().contains(path()));
    QVector<HistoryEntry> entries;
    QVERIFY(!store.read(HistoryFilter(), &entries));
    QVERIFY(entries.isEmpty());
}

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
