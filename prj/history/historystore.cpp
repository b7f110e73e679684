#include "historystore.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QVariant>

namespace {

const char kDriver[] = "QSQLITE";
const char kServerDriver[] = "QPSQL";
const int kBusyRetryMs = 20;
// A reader waits for a writer's checkpoint at most this long.
const int kReaderBusyTimeoutMs = 2000;
const int kSqliteBusy = 5;
const int kSqliteLocked = 6;

const char kCreateVersion[] = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
const char kVersion[] = "SELECT MAX(version) FROM schema_version";
const char kTables[] = "SELECT COUNT(*), COALESCE(SUM(name = 'schema_version'), 0) FROM sqlite_master "
                       "WHERE type = 'table'";
// A team's database holds other tables too: only the history's own count.
const char kServerTables[] = "SELECT COUNT(*), COALESCE(SUM(CASE WHEN table_name = 'schema_version' THEN 1 "
                             "ELSE 0 END), 0) FROM information_schema.tables "
                             "WHERE table_schema = current_schema() "
                             "AND table_name IN ('changes', 'schema_version')";
// Taken by every program climbing the ladder on a server, for the length of
// one step's transaction: the number is the history's own ("cfdv").
const char kServerLadderLock[] = "SELECT pg_advisory_xact_lock(1667654774)";
// A row sent again (after a lost answer, or copied twice) is already there.
const char kInsert[] = "INSERT INTO changes (row_id, time, program, \"user\", host, transport, uid, model, "
                       "block, value_before, value_after, commit_result, read_back_result) VALUES ";
const char kInsertConflict[] = " ON CONFLICT (row_id) DO NOTHING";
const int kInsertColumns = 13;
// Rows a statement: a server answers every statement over its socket, and
// a round trip a row would cost more than the rows themselves.
const int kRowsPerStatement = 50;
// %1: the row id (a file of the first version has none of its own).
const char kSelect[] = "SELECT time, program, \"user\", host, transport, uid, model, block, value_before, "
                       "value_after, commit_result, read_back_result, %1 FROM changes "
                       "WHERE (COALESCE(?, '') = '' OR uid = ?) AND time >= COALESCE(?, '') "
                       "ORDER BY time, id";

// The version whose step gave every row an id.
const int kRowIdVersion = 2;

// What the file's schema allows: rows, none yet, nothing (another program's
// file, or a newer version's), or the file could not be read at all.
enum class Schema { Usable, Empty, Foreign, Unreadable };

// A row kept before rows had ids is read with the id its content makes,
// the one the step to ids gives it: copied before or after, it is one row.
QString selectStatement(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    const bool beforeIds =
        query.exec(QLatin1String(kVersion)) && query.next() && query.value(0).toInt() < kRowIdVersion;
    const QString rowIdOfTheRow = QLatin1String(HistorySchema::kFirstVersionRowId);
    return QString::fromLatin1(kSelect).arg(
        beforeIds ? rowIdOfTheRow : QStringLiteral("COALESCE(row_id, %1)").arg(rowIdOfTheRow));
}

QString insertStatement(int rows)
{
    const QString row = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(kInsertColumns - 1));
    QStringList values;
    for (int index = 0; index < rows; ++index) {
        values << row;
    }
    return QLatin1String(kInsert) + values.join(QStringLiteral(", ")) + QLatin1String(kInsertConflict);
}

// ISO text with milliseconds, in UTC: sorts as the times do.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("history-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Only SQLite answers "busy": a server's transactions wait for each other.
bool isBusy(const QSqlError &error)
{
    if (error.nativeErrorCode().size() >= 5) { // a server's SQLSTATE, never one of SQLite's codes
        return false;
    }
    const int code = error.nativeErrorCode().toInt() & 0xFF; // the primary code of an extended one
    return code == kSqliteBusy || code == kSqliteLocked;
}

// SQLite answers "busy" at once, without its busy time-out, in a few cases:
// another program switching a new file to the write-ahead log or
// recovering it. Those statements are tried again for as long.
bool execPatiently(QSqlQuery &query, const QString &statement, int busyTimeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!query.exec(statement)) {
        if (!isBusy(query.lastError()) || waited.elapsed() > busyTimeoutMs) {
            return false;
        }
        QThread::msleep(kBusyRetryMs);
    }
    return true;
}

// SQLite's own reason ("database or disk is full"), not the driver's
// wrapping of it.
QString errorText(const QSqlError &error)
{
    const QString own = error.databaseText().trimmed();
    return own.isEmpty() ? error.text().trimmed() : own;
}

HistoryFailure systemFailure(const QSqlError &error)
{
    HistoryFailure failure;
    failure.systemReason = errorText(error);
    failure.busy = isBusy(error);
    return failure;
}

// The version is read before anything else touches the file, so a newer
// program's file is left exactly as it is.
Schema checkSchema(const QSqlDatabase &database, int topVersion, int busyTimeoutMs, HistoryFailure *why)
{
    QSqlQuery query(database);
    const bool onServer = database.driverName() == QLatin1String(kServerDriver);
    const QLatin1String tables(onServer ? kServerTables : kTables);
    if (!execPatiently(query, tables, busyTimeoutMs) || !query.next()) {
        *why = systemFailure(query.lastError());
        return Schema::Unreadable;
    }
    if (query.value(0).toInt() == 0) {
        return Schema::Empty;
    }
    if (query.value(1).toInt() == 0) {
        why->reason = HistoryFailure::Reason::NotHistoryFile;
        return Schema::Foreign;
    }
    if (!execPatiently(query, QLatin1String(kVersion), busyTimeoutMs) || !query.next()) {
        *why = systemFailure(query.lastError());
        return Schema::Unreadable;
    }
    const QVariant version = query.value(0);
    if (!version.isNull() && version.toInt() > topVersion) {
        why->reason = HistoryFailure::Reason::NewerSchema;
        why->schemaVersion = version.toInt();
        return Schema::Foreign;
    }
    return Schema::Usable;
}

// Without a write-ahead log beside it, everything is in the file itself:
// opened immutable, SQLite takes no lock and creates neither the log nor
// its shared memory, so neither the file nor its folder changes (read-only
// media and folders too). With a log, the rows in it are read as well.
QString readOnlyName(const QString &path, bool withLog)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           (withLog ? QStringLiteral("?mode=ro") : QStringLiteral("?immutable=1"));
}

Schema openReadOnlyAs(const QString &name, const QString &connectionName, int topVersion, HistoryFailure *why)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    database.setDatabaseName(name);
    database.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
            .arg(kReaderBusyTimeoutMs));
    *why = HistoryFailure();
    if (!database.open()) {
        why->systemReason = errorText(database.lastError());
        return Schema::Unreadable;
    }
    const Schema schema = checkSchema(database, topVersion, kReaderBusyTimeoutMs, why);
    // A reader gives up at once: a lock is no reason to try it again.
    why->busy = false;
    if (schema == Schema::Foreign || schema == Schema::Unreadable) {
        database.close();
    }
    return schema;
}

void removeConnection(const QString &connectionName)
{
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

// A copy of the file and its log in a folder of the process's own, removed
// when it ends; empty when it cannot be made.
QString copiedWithLog(const QString &path)
{
    static QTemporaryDir folder;
    static QAtomicInt counter;
    const QString copy = folder.filePath(QStringLiteral("%1.sqlite").arg(counter.fetchAndAddRelaxed(1)));
    if (!folder.isValid() || !QFile::copy(path, copy) ||
        !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"))) {
        return QString();
    }
    return copy;
}

// A log whose shared memory cannot be made (read-only media, a folder the
// user may not write) is read from a copy, so the rows only in the log are
// listed too.
Schema openReadOnly(const QString &path, const QString &connectionName, int topVersion, HistoryFailure *why)
{
    if (!QFileInfo::exists(path + QStringLiteral("-wal"))) {
        return openReadOnlyAs(readOnlyName(path, false), connectionName, topVersion, why);
    }
    Schema schema = openReadOnlyAs(readOnlyName(path, true), connectionName, topVersion, why);
    if (schema != Schema::Unreadable) {
        return schema;
    }
    removeConnection(connectionName);
    const QString copy = copiedWithLog(path);
    if (!copy.isEmpty()) {
        schema = openReadOnlyAs(readOnlyName(copy, true), connectionName, topVersion, why);
        if (schema != Schema::Unreadable) {
            return schema;
        }
        removeConnection(connectionName);
    }
    return openReadOnlyAs(readOnlyName(path, false), connectionName, topVersion, why);
}

} // namespace

HistoryStore::HistoryStore(const QString &path, Access access, const HistorySchema &schema)
    : path(path), access(access), schema(schema), connectionName(uniqueConnectionName()),
      onServer(HistoryServerAddress::isServerAddress(path))
{
    if (onServer) {
        server = HistoryServerAddress::parse(path);
        // Whatever was given, only the address without a secret is kept to be shown.
        this->path = server.shown();
    }
}

HistoryStore::~HistoryStore()
{
    removeConnection(connectionName);
}

bool HistoryStore::fail(HistoryFailure::Operation operation, HistoryFailure::Reason reason,
                        const QString &systemReason, int schemaVersion)
{
    HistoryFailure why;
    why.reason = reason;
    why.systemReason = systemReason;
    why.schemaVersion = schemaVersion;
    why.busy = busy;
    return failWith(operation, why);
}

bool HistoryStore::failWith(HistoryFailure::Operation operation, const HistoryFailure &why)
{
    lastFailure = why;
    lastFailure.path = path;
    lastFailure.operation = operation;
    busy = why.busy;
    return false;
}

bool HistoryStore::open()
{
    busy = false;
    if (opened) {
        return true;
    }
    if (onServer) {
        return openOnServer();
    }
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver))) {
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::DriverMissing);
    }
    removeConnection(connectionName);
    HistoryFailure why;
    if (access == Access::ReadOnly) {
        const Schema found = openReadOnly(path, connectionName, schema.version(), &why);
        if (found == Schema::Foreign || found == Schema::Unreadable) {
            removeConnection(connectionName);
            return failWith(HistoryFailure::Operation::Open, why);
        }
        empty = found == Schema::Empty;
        opened = true;
        return true;
    }
    // The per-user folder may not be there yet on a first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase database = QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!database.open()) {
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::System,
                    errorText(database.lastError()));
    }
    const Schema found = checkSchema(database, schema.version(), busyTimeoutMs, &why);
    if (found == Schema::Foreign || found == Schema::Unreadable) {
        database.close();
        return failWith(HistoryFailure::Operation::Open, why);
    }
    opened = prepareSchema();
    if (!opened) {
        database.close();
    }
    return opened;
}

bool HistoryStore::openOnServer()
{
    switch (server.problem()) {
    case HistoryServerAddress::Problem::None:
        break;
    case HistoryServerAddress::Problem::PasswordGiven:
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::PasswordInAddress);
    case HistoryServerAddress::Problem::NotAnAddress:
    case HistoryServerAddress::Problem::UnsupportedOption:
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::BadServerAddress);
    }
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kServerDriver))) {
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::ServerDriverMissing);
    }
    removeConnection(connectionName);
    QSqlDatabase database = QSqlDatabase::addDatabase(QLatin1String(kServerDriver), connectionName);
    server.configure(&database);
    if (!database.open()) {
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::System,
                    errorText(database.lastError()));
    }
    // The server's notices ("already exists, skipping") would otherwise go
    // to standard error through libpq.
    QSqlQuery(database).exec(QStringLiteral("SET client_min_messages = warning"));
    HistoryFailure why;
    const Schema found = checkSchema(database, schema.version(), busyTimeoutMs, &why);
    if (found == Schema::Foreign || found == Schema::Unreadable) {
        database.close();
        return failWith(HistoryFailure::Operation::Open, why);
    }
    if (access == Access::ReadOnly) {
        empty = found == Schema::Empty;
        opened = true;
        return true;
    }
    bool done = false;
    while (!done) {
        if (!climbOneStep(&done)) {
            database.close();
            return false;
        }
    }
    opened = true;
    return true;
}

// One step of the ladder a write transaction, so two programs starting
// on the same file at once take each step once, and a step that fails
// leaves the file as the step before left it.
bool HistoryStore::prepareSchema()
{
    QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(database);
    // A file that is not a database fails here, on the first read of its header.
    if (!execPatiently(query, QStringLiteral("PRAGMA journal_mode=WAL"), busyTimeoutMs) || !query.next()) {
        return failWith(HistoryFailure::Operation::Open, systemFailure(query.lastError()));
    }
    query.finish();
    bool done = false;
    while (!done) {
        if (!climbOneStep(&done)) {
            return false;
        }
    }
    return true;
}

// The version is read again inside the transaction: another program may
// have taken the step meanwhile. On a server the transaction first takes
// the ladder's own lock, which readers and writers of rows never wait for.
bool HistoryStore::climbOneStep(bool *done)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!execPatiently(query, beginStatement(), busyTimeoutMs)) {
        return failWith(HistoryFailure::Operation::Open, systemFailure(query.lastError()));
    }
    bool climbed = !onServer || query.exec(QLatin1String(kServerLadderLock));
    climbed = climbed && query.exec(QLatin1String(kCreateVersion)) && query.exec(QLatin1String(kVersion)) &&
              query.next();
    const int version = climbed ? query.value(0).toInt() : 0;
    query.finish(); // a statement still reading keeps a transaction from its commit
    if (climbed && version > schema.version()) {
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(HistoryFailure::Operation::Open, HistoryFailure::Reason::NewerSchema, QString(), version);
    }
    *done = climbed && version == schema.version();
    if (climbed && !*done) {
        for (const QString &statement : schema.step(version + 1)) {
            climbed = climbed && query.exec(onServer ? HistorySchema::forServer(statement) : statement);
        }
        climbed = climbed && query.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        query.addBindValue(version + 1);
        climbed = climbed && query.exec();
    }
    if (!climbed || !query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = query.lastError();
        query.exec(QStringLiteral("ROLLBACK"));
        return failWith(HistoryFailure::Operation::Open, systemFailure(error));
    }
    return true;
}

bool HistoryStore::record(const QVector<HistoryEntry> &entries, int *added)
{
    if (added) {
        *added = 0;
    }
    if (access == Access::ReadOnly) {
        busy = false;
        return fail(HistoryFailure::Operation::Write, HistoryFailure::Reason::ReadOnly);
    }
    if (!open()) {
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(database);
    if (!execPatiently(query, beginStatement(), busyTimeoutMs)) {
        return failWith(HistoryFailure::Operation::Write, systemFailure(query.lastError()));
    }
    bool written = true;
    int inserted = 0;
    for (int first = 0; written && first < entries.size(); first += kRowsPerStatement) {
        const int rows = qMin(kRowsPerStatement, entries.size() - first);
        written = query.prepare(insertStatement(rows));
        for (int index = first; written && index < first + rows; ++index) {
            const HistoryEntry &entry = entries.at(index);
            const QString rowId = entry.rowId.isEmpty() ? HistoryEntry::newRowId() : entry.rowId;
            for (const QString &value : {rowId, timeText(entry.time), entry.program, entry.user, entry.host,
                                         entry.transport, entry.uid, entry.model, entry.block, entry.before,
                                         entry.after, entry.commitResult, entry.readBackResult}) {
                query.addBindValue(value);
            }
        }
        written = written && query.exec();
        inserted += written ? qMax(0, query.numRowsAffected()) : 0;
    }
    if (!written || !query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = query.lastError();
        query.exec(QStringLiteral("ROLLBACK"));
        return failWith(HistoryFailure::Operation::Write, systemFailure(error));
    }
    if (added) {
        *added = inserted;
    }
    return true;
}

bool HistoryStore::remove(const QStringList &rowIds)
{
    if (access == Access::ReadOnly) {
        busy = false;
        return fail(HistoryFailure::Operation::Write, HistoryFailure::Reason::ReadOnly);
    }
    if (!open()) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!execPatiently(query, beginStatement(), busyTimeoutMs)) {
        return failWith(HistoryFailure::Operation::Write, systemFailure(query.lastError()));
    }
    bool removed = query.prepare(QStringLiteral("DELETE FROM changes WHERE row_id = ?"));
    for (int index = 0; removed && index < rowIds.size(); ++index) {
        query.addBindValue(rowIds.at(index));
        removed = query.exec();
    }
    if (!removed || !query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = query.lastError();
        query.exec(QStringLiteral("ROLLBACK"));
        return failWith(HistoryFailure::Operation::Write, systemFailure(error));
    }
    return true;
}

bool HistoryStore::read(const HistoryFilter &filter, QVector<HistoryEntry> *entries)
{
    if (access == Access::ReadOnly && !onServer && !QFileInfo::exists(path)) {
        return true;
    }
    if (!open()) {
        return false;
    }
    if (empty) {
        return true;
    }
    const QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(database);
    query.prepare(selectStatement(database));
    query.addBindValue(filter.uid);
    query.addBindValue(filter.uid);
    query.addBindValue(filter.since.isValid() ? timeText(filter.since) : QString());
    if (!query.exec()) {
        HistoryFailure why = systemFailure(query.lastError());
        why.busy = busy;
        return failWith(HistoryFailure::Operation::Read, why);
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
        entry.rowId = query.value(12).toString();
        entries->append(entry);
    }
    return true;
}

// SQLite takes the write lock at the start, so two writers never deadlock
// half-way; a server locks row by row and needs no such thing.
QString HistoryStore::beginStatement() const
{
    return onServer ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}
