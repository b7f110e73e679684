// The change history on a PostgreSQL server (a real one, started for this
// program): addresses taken apart, a password refused and never shown, rows
// written and read back with the same ladder of schema steps, a row sent
// twice kept once, two programs climbing a step at once, confdevctl
// recording a module's change there and listing it, rows of the first
// version given their ids, and a laptop's history copied to the server.
#include "ctl/factwording.h"
#include "ctlrun.h"
#include "historyfixtures.h"
#include "postgresserver.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyserveraddress.h"
#include "prj/history/historystore.h"
#include "simulatedserialmodule.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Written into each row entryFor builds. The copy test gives one of its rows another uid, so a
// filter on this one has something to leave out.
const char kUid[] = "a41ca55897ee36281c054e72";
// Holds only letters, digits and hyphens, so it stands in an address exactly as written here, and
// a plain contains() finds it in any text that repeats the address.
const char kSecret[] = "Pg-Secret-77";

// The caller passes the time, so a test can build an equal entry again later and compare what was
// read with it, as shouldReadBackWhatWasRecorded does for "eth".
HistoryEntry entryFor(const QString &block, const QDateTime &time)
{
    return HistoryFixtures::entry(QLatin1String(kUid), time, block);
}

// What a history holds, a line a row in its order: the id, who, when and
// what, as a reader gets them.
QStringList rowsIn(const QString &location, const HistoryFilter &filter = HistoryFilter())
{
    // Read-only, because looking must not change the history: the first-version test needs the
    // rows as they are before the schema step, and the copy test later compares the state of the
    // source's folder.
    HistoryStore store(location, HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    if (!store.read(filter, &entries)) {
        // A failed read gives one line with the reason. An empty list would look like an empty
        // history; this way a comparison with the expected rows fails and shows why.
        return {FactWording::history(store.failure())};
    }
    QStringList rows;
    for (const HistoryEntry &entry : entries) {
        // The id comes first because callers cut it off again with section(' ', 0, 0). The time
        // keeps its milliseconds, so a history that rounds to seconds gives a different line.
        rows << QStringList{entry.rowId,         entry.time.toString(Qt::ISODateWithMs),
                            entry.user,          entry.host,
                            entry.transport,     entry.uid,
                            entry.block,         entry.before,
                            entry.after,         entry.commitResult,
                            entry.readBackResult}
                    .join(QLatin1Char(' '));
    }
    return rows;
}

} // namespace

// One server serves the whole run, while each test gets a new database from init(). The serial
// pair and the module exist only in tests that call startModule(), and cleanup() takes them away.
// Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once for
// each row, with init() and cleanup() around each run.
class TestHistoryServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void addressesShouldBeTakenApart_data();
    void addressesShouldBeTakenApart();
    void theLocationShouldKeepAServerAddressAsItIs();
    void aPasswordInTheAddressShouldBeRefusedAndNeverShown_data();
    void aPasswordInTheAddressShouldBeRefusedAndNeverShown();
    void shouldReadBackWhatWasRecorded();
    void aRowSentTwiceShouldBeKeptOnce();
    void twoProgramsClimbingAtOnceShouldTakeTheStepOnce();
    void confdevctlSetShouldRecordOnTheServerAndHistoryList();
    void aServerThatCannotBeReachedShouldNotStopTheWrite();
    void rowsOfTheFirstVersionShouldGainTheIdsTheyAreReadWith();
    void aCopyShouldKeepRowIdsAndAddNothingTheSecondTime_data();
    void aCopyShouldKeepRowIdsAndAddNothingTheSecondTime();
    void aCopyShouldBeRefused_data();
    void aCopyShouldBeRefused();

private:
    bool startModule();
    CtlRun setOnModule(const QString &history, const QStringList &changes, const QString &folder) const;

    std::unique_ptr<PostgresServer> server;
    // Declared before the module, which works on its second end: members are destroyed in reverse
    // order, so the module goes first here too, as in cleanup().
    std::unique_ptr<TestSupport::PtyPair> pty;
    std::unique_ptr<SimulatedSerialModule> module;
    QString database;
    // Counts up through the whole run and is never set back, so no two tests, and no two rows of
    // one test, get the same database name.
    int databaseCount = 0;
};

void TestHistoryServer::initTestCase()
{
    // If the start fails, Qt Test runs none of the tests, so they can use the server pointer
    // without checking it. init() only creates databases and does not start the server again.
    server = std::make_unique<PostgresServer>();
    QVERIFY2(server->start(), qPrintable(server->problem()));
}

void TestHistoryServer::cleanupTestCase()
{
    // Also runs after a failed initTestCase(), and reset() does no harm on an empty pointer.
    server.reset();
}

// Each test its own empty database.
void TestHistoryServer::init()
{
    // Counted up before use, so the first database is history1. A test with data uses one name for
    // each row: the six addresses of addressesShouldBeTakenApart take six databases.
    database = QStringLiteral("history%1").arg(++databaseCount);
    QVERIFY2(server->createDatabase(database), qPrintable(server->problem()));
}

void TestHistoryServer::cleanup()
{
    // The module goes before the pair whose second end it holds. Both resets do nothing in tests
    // that never called startModule().
    module.reset();
    pty.reset();
}

// Call it under QVERIFY before setOnModule() or module->events(): on a pair that is not ready it
// returns false and leaves module null, and setOnModule() uses pty without a check.
bool TestHistoryServer::startModule()
{
    pty = std::make_unique<TestSupport::PtyPair>();
    if (!pty->isReady()) {
        return false;
    }
    // The module sits on the second end of the pair; setOnModule() gives confdevctl the first, so
    // the two talk as over a cable.
    module = std::make_unique<SimulatedSerialModule>(
        pty->second(),
        QStringList{QStringLiteral("--interface-mask"), QStringLiteral("0x81"), QStringLiteral("--strict")});
    return module->isReady();
}

// confdevctl set on the simulated module, recording in that history.
CtlRun TestHistoryServer::setOnModule(const QString &history, const QStringList &changes,
                                      const QString &folder) const
{
    // --history stands before the subcommand, the changes come last. The port and address 1 come
    // back in the row's transport text, which confdevctlSetShouldRecordOnTheServerAndHistoryList
    // compares, so a change here must be made there too.
    return CtlRun::run(QStringList{QStringLiteral("--history"), history, QStringLiteral("set"),
                                   QStringLiteral("--serial"), pty->first(), QStringLiteral("--baud"),
                                   QStringLiteral("9600"), QStringLiteral("--address"), QStringLiteral("1")} +
                           changes,
                       folder);
}

void TestHistoryServer::addressesShouldBeTakenApart_data()
{
    // The column names must match the strings given to QFETCH and QTEST in the test. Plain
    // literals may fill the QString columns because QTestData turns a const char * into a QString;
    // the port must stay an int.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("host, port, user and database") << "postgresql://anna@db.site:5433/plant"
                                                   << "db.site" << 5433 << "anna"
                                                   << "plant" << QStringList{"connect_timeout=10"};
    // An address without a port gives -1, not the usual PostgreSQL port. connect_timeout=10 is
    // expected wherever the address sets no timeout of its own.
    QTest::newRow("short scheme, no port") << "postgres://anna@db.site/plant"
                                           << "db.site" << -1 << "anna"
                                           << "plant" << QStringList{"connect_timeout=10"};
    // A slash would end the host part of a URL, so a socket folder is written with %2F and must
    // come out decoded, as /var/run/postgresql.
    QTest::newRow("socket folder as host") << "postgresql://anna@%2Fvar%2Frun%2Fpostgresql/plant"
                                           << "/var/run/postgresql" << -1 << "anna"
                                           << "plant" << QStringList{"connect_timeout=10"};
    // Host and port given as options move into host() and port() and must not stay in options(),
    // where only the added timeout is left. With no user in the address, user() is empty.
    QTest::newRow("socket folder among the options")
        << "postgresql:///plant?host=/tmp/pg&port=5444"
        << "/tmp/pg" << 5444 << QString() << "plant" << QStringList{"connect_timeout=10"};
    // The brackets only keep the colons of the host apart from the one before the port; host() is
    // expected without them.
    QTest::newRow("IPv6 host") << "postgresql://anna@[::1]:5432/plant"
                               << "::1" << 5432 << "anna"
                               << "plant" << QStringList{"connect_timeout=10"};
    // The address's own connect_timeout=3 takes the place of the added 10 rather than standing
    // beside it, and the options keep the order they were written in.
    QTest::newRow("TLS passes through")
        << "postgresql://anna@db.site/plant?sslmode=verify-full&connect_timeout=3"
        << "db.site" << -1 << "anna"
        << "plant" << QStringList{"sslmode=verify-full", "connect_timeout=3"};
}

void TestHistoryServer::addressesShouldBeTakenApart()
{
    QFETCH(QString, address);
    const HistoryServerAddress parsed = HistoryServerAddress::parse(address);
    QVERIFY(parsed.isValid());
    QTEST(parsed.host(), "host");
    QTEST(parsed.port(), "port");
    QTEST(parsed.user(), "user");
    QTEST(parsed.database(), "database");
    QTEST(parsed.options(), "options");
    // An address without a password is shown letter for letter: %2F stays encoded and the added
    // connect_timeout=10 does not appear.
    QCOMPARE(parsed.shown(), address);
}

void TestHistoryServer::theLocationShouldKeepAServerAddressAsItIs()
{
    const QString address = server->address(database);
    // A server address must come through unchanged, both as the first argument and as the second
    // when the first is empty. A file name is made absolute instead, which would ruin an address
    // taken for a file.
    QCOMPARE(HistoryLocation::resolve(address), address);
    QCOMPARE(HistoryLocation::resolve(QString(), address), address);
    QVERIFY(HistoryLocation::resolve(QStringLiteral("history.sqlite")).startsWith(QLatin1Char('/')));
}

void TestHistoryServer::aPasswordInTheAddressShouldBeRefusedAndNeverShown_data()
{
    // The test fills in %1 the user, %2 the password, %3 the socket folder as host and %4 the
    // database.
    QTest::addColumn<QString>("address");
    QTest::newRow("user:password@") << QStringLiteral("postgresql://%1:%2@%3/%4");
    QTest::newRow("password= option") << QStringLiteral("postgresql://%1@%3/%4?sslmode=disable&password=%2");
    // %57 is an encoded W, so the key reads PASSWORD: the check has to decode it and ignore case.
    // To arg() it is also a place marker, but four strings fill the four lowest numbers, 1 to 4,
    // and leave 57 as it is.
    QTest::newRow("option in capitals, encoded") << QStringLiteral("postgresql://%1@%3/%4?PASS%57ORD=%2");
}

// Refused before any connection: not in the store's failure, not in what
// confdevctl prints, nothing written to the server.
void TestHistoryServer::aPasswordInTheAddressShouldBeRefusedAndNeverShown()
{
    QFETCH(QString, address);
    const QString host = QString::fromLatin1(QUrl::toPercentEncoding(server->socketFolder()));
    // All four go in with one arg() call. The encoded host holds %2F, and a chain of single calls
    // would take its %2 for the next marker and put the database name into the host.
    const QString withSecret =
        address.arg(QLatin1String(PostgresServer::kUser), QLatin1String(kSecret), host, database);
    HistoryStore store(withSecret);
    // record() has to fail with the reason PasswordInAddress. A failed connection would also
    // return false, so the reason is what shows that the address itself was refused.
    QVERIFY(!store.record({entryFor(QStringLiteral("uart"), QDateTime::currentDateTimeUtc())}));
    QCOMPARE(store.failure().reason, HistoryFailure::Reason::PasswordInAddress);
    const QString said = FactWording::history(store.failure());
    QVERIFY2(!said.contains(QLatin1String(kSecret)), qPrintable(said));
    // The wording must also help the user on: it names .pgpass, the file where PostgreSQL clients
    // look for passwords.
    QVERIFY2(said.contains(QLatin1String(".pgpass")), qPrintable(said));

    QTemporaryDir folder;
    const CtlRun history =
        CtlRun::run({QStringLiteral("--history"), withSecret, QStringLiteral("history")}, folder.path());
    QVERIFY2(history.exitCode != 0, qPrintable(history.summary()));
    QVERIFY2(!history.summary().contains(QLatin1String(kSecret)), qPrintable(history.summary()));
    QVERIFY2(history.err.contains(QLatin1String("password")), qPrintable(history.summary()));
    // Nothing reached the server: not even the tables.
    QCOMPARE(server->query(database, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                    "WHERE table_schema = current_schema()")),
             QStringList{QStringLiteral("0")});
}

void TestHistoryServer::shouldReadBackWhatWasRecorded()
{
    // The milliseconds are not zero on purpose: a column that keeps whole seconds would bring back
    // 10:01:00.000 for "eth" instead of 10:01:00.125, and the comparison of times below would
    // fail.
    const QDateTime first =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.125Z"), Qt::ISODateWithMs);
    {
        HistoryStore store(server->address(database));
        QVERIFY2(
            store.record({entryFor(QStringLiteral("uart"), first), entryFor(QStringLiteral("mqtt"), first)}),
            qPrintable(FactWording::history(store.failure())));
        // A second record() through the same store finds the steps already taken; the version list
        // below would show a step recorded again.
        QVERIFY(store.record({entryFor(QStringLiteral("eth"), first.addSecs(60))}));
    }
    // The same ladder as a file's: each step once.
    QCOMPARE(server->query(database, QStringLiteral("SELECT version FROM schema_version ORDER BY version")),
             (QStringList{"1", "2"}));
    // Without the quotes, user is PostgreSQL's word for the session's own user, and the query
    // would give three rows even if the table had no such column.
    QCOMPARE(server->query(database, QStringLiteral("SELECT \"user\" FROM changes")).size(), 3);

    HistoryStore reader(server->address(database), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    // The filter starts 30 seconds after the first time: "uart" and "mqtt" at 0 seconds fall out,
    // "eth" at 60 stays, so one entry is left.
    QVERIFY(reader.read(HistoryFilter{QLatin1String(kUid), first.addSecs(30)}, &entries));
    QCOMPARE(entries.size(), 1);
    const HistoryEntry expected = entryFor(QStringLiteral("eth"), first.addSecs(60));
    QCOMPARE(entries.at(0).block, expected.block);
    QCOMPARE(entries.at(0).time, expected.time);
    QCOMPARE(entries.at(0).user, expected.user); // the column, not the server's session user
    QCOMPARE(entries.at(0).before, expected.before);
    QCOMPARE(entries.at(0).readBackResult, expected.readBackResult);
    // The id is checked for being there and not for its value, since expected comes from its own
    // call of entryFor.
    QVERIFY(!entries.at(0).rowId.isEmpty());

    // Emptied first, so that the count of 3 cannot include the entry left from the filtered read.
    entries.clear();
    QVERIFY(reader.read(HistoryFilter(), &entries));
    QCOMPARE(entries.size(), 3);
}

void TestHistoryServer::aRowSentTwiceShouldBeKeptOnce()
{
    HistoryEntry entry = entryFor(QStringLiteral("uart"), QDateTime::currentDateTimeUtc());
    // The id is set once, before either call, so both calls send the same row; the id is what
    // marks it as already stored.
    entry.rowId = HistoryEntry::newRowId();
    HistoryStore store(server->address(database));
    QVERIFY(store.record({entry}));
    // The second batch mixes the known row with a new one. It must succeed and still store "eth":
    // skipping the known row may not drop the rest of the batch, so two rows are expected, not one
    // or three.
    QVERIFY(store.record({entry, entryFor(QStringLiteral("eth"), QDateTime::currentDateTimeUtc())}));
    QCOMPARE(server->query(database, QStringLiteral("SELECT block FROM changes ORDER BY id")),
             (QStringList{"uart", "eth"}));
}

// Both start on an empty database and find a step to take: the ladder's
// lock lets one take it while the other waits and then finds it taken.
void TestHistoryServer::twoProgramsClimbingAtOnceShouldTakeTheStepOnce()
{
    QList<QProcess *> writers;
    for (int index = 0; index < 3; ++index) {
        // The test object is the parent because a failing QVERIFY leaves the function at once:
        // writers not yet deleted then go with the test object.
        auto *writer = new QProcess(this);
        writer->setProcessChannelMode(QProcess::MergedChannels);
        // start() does not wait for the program to finish, so the three writers run side by side;
        // waiting inside this loop would make them climb one after the other and test nothing.
        writer->start(TestSupport::builtProgram(QStringLiteral("historywriter")),
                      {QStringLiteral("--climb-slowly"), server->address(database)});
        writers << writer;
    }
    for (QProcess *writer : writers) {
        QVERIFY(writer->waitForFinished(30000));
        QVERIFY2(writer->exitCode() == 0, writer->readAll().constData());
        delete writer;
    }
    // Each version stands once although three programs climbed. A step taken by two of them would
    // show its number twice or end a writer with an error.
    QCOMPARE(server->query(database, QStringLiteral("SELECT version FROM schema_version ORDER BY version")),
             (QStringList{"1", "2", "3"}));
}

// The module is written and the rows are on the server, where confdevctl
// history lists them; the MQTT password reaches the module only.
void TestHistoryServer::confdevctlSetShouldRecordOnTheServerAndHistoryList()
{
    QVERIFY(startModule());
    QTemporaryDir folder;
    const QString address = server->address(database);
    // Three changes but two blocks: uart has one, mqtt has two. Changes are committed and recorded
    // by block, hence two commits and two rows below.
    const CtlRun set =
        setOnModule(address,
                    {QStringLiteral("uart.address=7"), QStringLiteral("mqtt.serverType=generic"),
                     QStringLiteral("mqtt.password=Top-Secret-9")},
                    folder.path());
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    // Exit code 0 alone does not show that the history was written: a run whose server is away
    // ends with 0 too, as aServerThatCannotBeReachedShouldNotStopTheWrite expects.
    QVERIFY2(!set.err.contains(QLatin1String("not recorded")), qPrintable(set.summary()));
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 2);
    QCOMPARE(server->query(database, QStringLiteral("SELECT block FROM changes ORDER BY id")),
             (QStringList{"uart", "mqtt"}));
    // Both value columns are searched. The zero means something because the query before has shown
    // that the two rows are there.
    QCOMPARE(
        server->query(database, QStringLiteral("SELECT COUNT(*) FROM changes WHERE value_after LIKE "
                                               "'%Top-Secret-9%' OR value_before LIKE '%Top-Secret-9%'")),
        QStringList{QStringLiteral("0")});
    // Nothing on the local disk: the server is the history.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    QProcessEnvironment environment = TestSupport::ctlEnvironment(folder.path());
    // This time the address comes from the environment and not from --history, so the run also
    // shows that confdevctl finds the server that way.
    environment.insert(QLatin1String(HistoryLocation::kVariable), address);
    const CtlRun history =
        CtlRun::run({QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")},
                    folder.path(), environment);
    QVERIFY2(history.exitCode == 0, qPrintable(history.summary()));
    const QJsonArray rows = history.jsonList(QStringLiteral("changes"));
    QCOMPARE(rows.size(), 2);
    const QJsonObject uart = rows.at(0).toObject();
    QCOMPARE(uart.value("block").toString(), QStringLiteral("uart"));
    QCOMPARE(uart.value("transport").toString(), QStringLiteral("serial %1 address 1").arg(pty->first()));
    // Compared as a JSON number: the string "7" would not be equal.
    QCOMPARE(uart.value("after").toObject().value("address"), QJsonValue(7));
    // The row tells that the password was changed without telling either value.
    QCOMPARE(rows.at(1).toObject().value("after").toObject().value("password").toString(),
             QStringLiteral("changed"));
}

// No server on that socket: the module is written all the same and the
// change waits in the outbox, with the server's own reason.
void TestHistoryServer::aServerThatCannotBeReachedShouldNotStopTheWrite()
{
    QVERIFY(startModule());
    QTemporaryDir folder;
    // The test's own folder stands in as socket folder. No server listens there, so connecting
    // fails at once with the system's "No such file or directory". One arg() call again, because
    // the encoded path holds %2F.
    const QString address = QStringLiteral("postgresql://%1@%2/%3")
                                .arg(QLatin1String(PostgresServer::kUser),
                                     QString::fromLatin1(QUrl::toPercentEncoding(folder.path())), database);
    const CtlRun set = setOnModule(address, {QStringLiteral("uart.address=7")}, folder.path());
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    // The commit shows that the module was written before or despite the failure; the exit code by
    // itself would not.
    QCOMPARE(module->events(QStringLiteral("commit")).size(), 1);
    QVERIFY2(set.err.contains(
                 QStringLiteral("warning: the history server cannot take the change now: history %1").arg(address)),
             qPrintable(set.summary()));
    QVERIFY2(set.err.contains(QLatin1String("No such file or directory")), qPrintable(set.summary()));
}

// A team database of the first version: its rows are read with ids before
// the step, two alike included, and the step gives them the same ones.
void TestHistoryServer::rowsOfTheFirstVersionShouldGainTheIdsTheyAreReadWith()
{
    const QString address = server->address(database);
    const HistoryEntry old = entryFor(QStringLiteral("uart"), QDateTime::currentDateTimeUtc());
    // The same entry twice, so the two rows agree in every value. They must still get different
    // ids, or a history that keeps each id once would lose one of them.
    QVERIFY(HistoryFixtures::writeFirstVersion(address, {old, old}));
    const QStringList readBefore = rowsIn(address);
    QCOMPARE(readBefore.size(), 2);
    // The id is the first word of a line from rowsIn().
    const QStringList oldIds{readBefore.at(0).section(QLatin1Char(' '), 0, 0),
                             readBefore.at(1).section(QLatin1Char(' '), 0, 0)};
    QVERIFY(!oldIds.at(0).isEmpty());
    QVERIFY(oldIds.at(0) != oldIds.at(1));

    HistoryStore writer(address);
    // Recording is what takes the schema step here; rowsIn() above opened the database read-only.
    QVERIFY2(writer.record({entryFor(QStringLiteral("eth"), QDateTime::currentDateTimeUtc())}),
             qPrintable(FactWording::history(writer.failure())));
    // The column is asked directly, since rowsIn() shows ids for rows that have none stored yet.
    // mid(0, 2) leaves out the "eth" row just added.
    QCOMPARE(server->query(database, QStringLiteral("SELECT row_id FROM changes ORDER BY id")).mid(0, 2),
             oldIds);
    QCOMPARE(rowsIn(address).mid(0, 2), readBefore);
}

void TestHistoryServer::aCopyShouldKeepRowIdsAndAddNothingTheSecondTime_data()
{
    QTest::addColumn<bool>("firstVersion");
    QTest::addColumn<bool>("toServer");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("copied");
    QTest::newRow("a laptop's file to the server") << false << true << QString() << 3;
    QTest::newRow("a file of the first version to the server") << true << true << QString() << 3;
    // Two of the three rows carry this uid. An empty uid in the other cases means no restriction,
    // so all three are copied.
    QTest::newRow("one module's changes") << false << true << QString::fromLatin1(kUid) << 2;
    QTest::newRow("a file to another file") << false << false << QString() << 3;
}

// The rows of a laptop's file, made by the store as confdevctl makes them,
// copied by confdevctl history --copy-to: the target holds them with the
// same ids and values; a second copy adds nothing and says so. The file
// is only read.
void TestHistoryServer::aCopyShouldKeepRowIdsAndAddNothingTheSecondTime()
{
    QFETCH(bool, firstVersion);
    QFETCH(bool, toServer);
    QFETCH(QString, uid);
    QFETCH(int, copied);
    QTemporaryDir laptop;
    // The target file and the runs of confdevctl use this second folder, so a change in the
    // laptop's folder can only come from touching the source.
    QTemporaryDir elsewhere;
    const QString source = laptop.filePath(QStringLiteral("history.sqlite"));
    const QString target =
        toServer ? server->address(database) : elsewhere.filePath(QStringLiteral("team.sqlite"));
    const QDateTime time =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.125Z"), Qt::ISODateWithMs);
    // One second after "uart" and one before "mqtt", so the filter by uid has to pick the first
    // and third rows, not simply the first two.
    HistoryEntry otherModule = entryFor(QStringLiteral("eth"), time.addSecs(1));
    otherModule.uid = QStringLiteral("0123456789abcdef01234567");
    const QVector<HistoryEntry> entries{entryFor(QStringLiteral("uart"), time), otherModule,
                                        entryFor(QStringLiteral("mqtt"), time.addSecs(2))};
    if (firstVersion) {
        QVERIFY(HistoryFixtures::writeFirstVersion(source, entries));
    } else {
        HistoryStore store(source);
        QVERIFY(store.record(entries));
    }
    // Read before any copy, with the same filter the copy gets. For a file of the first version
    // these are the ids reading gives its rows, and the target must end up with exactly those.
    const QStringList expected = rowsIn(source, HistoryFilter{uid, QDateTime()});
    QCOMPARE(expected.size(), copied);
    const QStringList laptopBefore = HistoryFixtures::folderState(laptop.path());

    QStringList arguments{QStringLiteral("--history"), source, QStringLiteral("history"),
                          QStringLiteral("--copy-to"), target};
    if (!uid.isEmpty()) {
        arguments << QStringLiteral("--uid") << uid;
    }
    const CtlRun first = CtlRun::run(arguments, elsewhere.path());
    QVERIFY2(first.exitCode == 0, qPrintable(first.summary()));
    QCOMPARE(first.out, QStringLiteral("copied %1 change(s) to %2\n").arg(copied).arg(target));
    // The target is read without a filter, so a row of the other module copied by mistake would
    // show up here.
    QCOMPARE(rowsIn(target), expected);
    if (toServer) {
        // rowsIn() would hide a missing id, because rows stored without one are still read with
        // one; the column itself has to be filled.
        QCOMPARE(server->query(database, QStringLiteral("SELECT COUNT(*) FROM changes WHERE row_id IS NULL")),
                 QStringList{QStringLiteral("0")});
    }

    const CtlRun again = CtlRun::run(
        arguments + QStringList{QStringLiteral("--format"), QStringLiteral("json")}, elsewhere.path());
    QVERIFY2(again.exitCode == 0, qPrintable(again.summary()));
    const QJsonArray copies = again.jsonList(QStringLiteral("copies"));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.at(0).toObject().value("to").toString(), target);
    // Nothing is copied the second time, and the rows skipped are counted: 0 and 3, or 0 and 2
    // with the uid.
    QCOMPARE(copies.at(0).toObject().value("copied"), QJsonValue(0));
    QCOMPARE(copies.at(0).toObject().value("alreadyThere"), QJsonValue(copied));
    QCOMPARE(rowsIn(target), expected);
    QCOMPARE(HistoryFixtures::folderState(laptop.path()), laptopBefore);
}

void TestHistoryServer::aCopyShouldBeRefused_data()
{
    // %1 the server's user, %2 its socket folder (as a host), %3 its port,
    // %4 the test's database, %5 a password, %6 a folder of files.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("a target holding a password")
        << "%6/history.sqlite"
        << "postgresql://%1:%5@%2:%3/%4" << 3 << "the address holds a password";
    QTest::newRow("a target with a password option")
        << "%6/history.sqlite"
        << "postgresql://%1@%2:%3/%4?password=%5" << 3 << "the address holds a password";
    // The same socket folder, port and database, but as options and without the user. Comparing
    // the two texts would miss it; the parts of the addresses have to be compared.
    QTest::newRow("the server it reads, written otherwise")
        << "postgresql://%1@%2:%3/%4"
        << "postgresql:///%4?host=%2&port=%3" << 2 << "--copy-to names the history being copied";
    // With %6 filled in this is files/../files/./history.sqlite, which is files/history.sqlite
    // once the path is cleaned.
    QTest::newRow("the file it reads, written otherwise")
        << "%6/history.sqlite"
        << "%6/../%6/./history.sqlite" << 2 << "--copy-to names the history being copied";
}

// Refused before anything is written anywhere, the password never printed.
void TestHistoryServer::aCopyShouldBeRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QTemporaryDir folder;
    // A folder of its own, so that the state compared at the end covers the history file's
    // surroundings and not whatever a run leaves in the folder above.
    const QString files = QStringLiteral("files");
    QVERIFY(QDir(folder.path()).mkdir(files));
    // Replaced by name and not with arg(), which gives its first string to the lowest marker
    // present: in "%6/history.sqlite" the user would land in %6. The order matters too: the host
    // brings in %2F, which is harmless once %2 has been replaced.
    const auto filled = [&](const QString &location) {
        return QString(location)
            .replace(QLatin1String("%1"), QLatin1String(PostgresServer::kUser))
            .replace(QLatin1String("%2"),
                     QString::fromLatin1(QUrl::toPercentEncoding(server->socketFolder())))
            .replace(QLatin1String("%3"),
                     QString::number(HistoryServerAddress::parse(server->address(database)).port()))
            .replace(QLatin1String("%4"), database)
            .replace(QLatin1String("%5"), QLatin1String(kSecret))
            .replace(QLatin1String("%6"), files);
    };
    const QString sourceFile = QDir(folder.path()).filePath(files + QStringLiteral("/history.sqlite"));
    {
        // The store is closed at the end of this block, before the folder's state is taken, so
        // closing it cannot look like a change made by confdevctl.
        HistoryStore store(sourceFile);
        QVERIFY(store.record({entryFor(QStringLiteral("uart"), QDateTime::currentDateTimeUtc())}));
    }
    const QStringList filesBefore = HistoryFixtures::folderState(QFileInfo(sourceFile).path());

    const CtlRun copy = CtlRun::run({QStringLiteral("--history"), filled(source), QStringLiteral("history"),
                                     QStringLiteral("--copy-to"), filled(target)},
                                    folder.path());
    QTEST(copy.exitCode, "exitCode");
    QFETCH(QString, said);
    QVERIFY2(copy.err.contains(said), qPrintable(copy.summary()));
    QVERIFY2(!copy.summary().contains(QLatin1String(kSecret)), qPrintable(copy.summary()));
    QVERIFY(copy.out.isEmpty());
    // No tables at all, even in the case where this database is the source: the refusal comes
    // before a schema step could create them.
    QCOMPARE(server->query(database, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                    "WHERE table_schema = current_schema()")),
             QStringList{QStringLiteral("0")});
    QCOMPARE(HistoryFixtures::folderState(QFileInfo(sourceFile).path()), filesBefore);
}

// Nothing here opens a window, so an application without a GUI is enough and the tests need no
// display.
QTEST_GUILESS_MAIN(TestHistoryServer)
#include "tst_historyserver.moc"
