#include "historystore.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

const char kDriver[] = "QSQLITE";
// Long enough for another program's whole transaction; the rows are few.
const int kBusyTimeoutMs = 30000;
const int kBusyRetryMs = 20;
const char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=30000";
const int kSqliteBusy = 5;
const int kSqliteLocked = 6;

const char kCreateVersion[] = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
const char kCreateChanges[] = "CREATE TABLE IF NOT EXISTS changes ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, program TEXT, "
                              "user TEXT, host TEXT, transport TEXT, uid TEXT, model TEXT, block TEXT, "
                              "value_before TEXT, value_after TEXT, commit_result TEXT, "
                              "read_back_result TEXT)";
const char kCreateUidIndex[] = "CREATE INDEX IF NOT EXISTS changes_uid ON changes (uid, time)";
const char kInsert[] = "INSERT INTO changes (time, program, user, host, transport, uid, model, block, "
                       "value_before, value_after, commit_result, read_back_result) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char kSelect[] = "SELECT time, program, user, host, transport, uid, model, block, value_before, "
                       "value_after, commit_result, read_back_result FROM changes "
                       "WHERE (COALESCE(?, '') = '' OR uid = ?) AND time >= COALESCE(?, '') "
                       "ORDER BY time, id";

// ISO text with milliseconds sorts as the times do.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("history-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xFF; // the primary code of an extended one
    return code == kSqliteBusy || code == kSqliteLocked;
}

// SQLite answers "busy" at once, without its busy time-out, in a few cases:
// another program switching a new file to the write-ahead log or
// recovering it. Those statements are tried again for as long.
bool execPatiently(QSqlQuery &query, const QString &statement)
{
    QElapsedTimer waited;
    waited.start();
    while (!query.exec(statement)) {
        if (!isBusy(query.lastError()) || waited.elapsed() > kBusyTimeoutMs) {
            return false;
        }
        QThread::msleep(kBusyRetryMs);
    }
    return true;
}

QString errorText(const QSqlError &error)
{
    return error.text().trimmed();
}

} // namespace

QString HistoryStore::defaultPath()
{
    return QDir::current().filePath(QStringLiteral("history.sqlite"));
}

HistoryStore::HistoryStore(const QString &path) : path(path), connectionName(uniqueConnectionName()) {}

HistoryStore::~HistoryStore()
{
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

bool HistoryStore::fail(const QString &what, const QString &why)
{
    lastWarning = QStringLiteral("history %1 not usable (%2): %3").arg(path, what, why);
    return false;
}

bool HistoryStore::open()
{
    if (opened) {
        return true;
    }
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver))) {
        return fail(QStringLiteral("open"), QStringLiteral("the Qt SQLite driver is not installed"));
    }
    QSqlDatabase database = QSqlDatabase::contains(connectionName)
                                ? QSqlDatabase::database(connectionName, false)
                                : QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    database.setDatabaseName(path);
    database.setConnectOptions(QLatin1String(kConnectOptions));
    if (!database.open()) {
        return fail(QStringLiteral("open"), errorText(database.lastError()));
    }
    opened = prepareSchema();
    if (!opened) {
        database.close();
    }
    return opened;
}

// Creating the tables runs in one write transaction, so two programs
// starting on a new file at once do not both insert a version row.
bool HistoryStore::prepareSchema()
{
    QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(database);
    // A file that is not a database fails here, on the first read of its header.
    if (!execPatiently(query, QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()) {
        return fail(QStringLiteral("open"), errorText(query.lastError()));
    }
    if (!execPatiently(query, QStringLiteral("BEGIN IMMEDIATE"))) {
        return fail(QStringLiteral("open"), errorText(query.lastError()));
    }
    const bool created =
        query.exec(QLatin1String(kCreateVersion)) && query.exec(QLatin1String(kCreateChanges)) &&
        query.exec(QLatin1String(kCreateUidIndex)) &&
        query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && query.next();
    if (!created) {
        const QString why = errorText(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("open"), why);
    }
    const QVariant version = query.value(0);
    if (version.isNull()) {
        query.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        query.addBindValue(kSchemaVersion);
        query.exec();
    }
    query.exec(QStringLiteral("COMMIT"));
    if (!version.isNull() && version.toInt() > kSchemaVersion) {
        return fail(QStringLiteral("open"),
                    QStringLiteral("written by a newer version (schema %1)").arg(version.toInt()));
    }
    return true;
}

bool HistoryStore::record(const QVector<HistoryEntry> &entries)
{
    if (!open()) {
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(database);
    if (!execPatiently(query, QStringLiteral("BEGIN IMMEDIATE"))) {
        return fail(QStringLiteral("write"), errorText(query.lastError()));
    }
    query.prepare(QLatin1String(kInsert));
    for (const HistoryEntry &entry : entries) {
        for (const QString &value : {timeText(entry.time), entry.program, entry.user, entry.host,
                                     entry.transport, entry.uid, entry.model, entry.block, entry.before,
                                     entry.after, entry.commitResult, entry.readBackResult}) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            const QString why = errorText(query.lastError());
            query.exec(QStringLiteral("ROLLBACK"));
            return fail(QStringLiteral("write"), why);
        }
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QString why = errorText(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("write"), why);
    }
    return true;
}

bool HistoryStore::read(const HistoryFilter &filter, QVector<HistoryEntry> *entries)
{
    if (!open()) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QLatin1String(kSelect));
    query.addBindValue(filter.uid);
    query.addBindValue(filter.uid);
    query.addBindValue(filter.since.isValid() ? timeText(filter.since) : QString());
    if (!query.exec()) {
        return fail(QStringLiteral("read"), errorText(query.lastError()));
    }
    while (query.next()) {
        HistoryEntry entry;
        entry.time = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
        entry.time.setTimeSpec(Qt::UTC);
        entry.program = query.value(1).toString();
        entry.user = query.value(2).toString();
        entry.host = query.value(3).toString();
        entry.transport = query.value(4).toString();
        entry.uid = query.value(5).toString();
        entry.model = query.value(6).toString();
        entry.block = query.value(7).toString();
        entry.before = query.value(8).toString();
        entry.after = query.value(9).toString();
        entry.commitResult = query.value(10).toString();
        entry.readBackResult = query.value(11).toString();
        entries->append(entry);
    }
    return true;
}
