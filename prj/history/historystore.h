#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyfailure.h"
#include "prj/history/historyfilter.h"
#include "prj/history/historyschema.h"
#include "prj/history/historyserveraddress.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The history file (SQLite, write-ahead log so readers never block a
// writer), or a team's history on a PostgreSQL server when the path is a
// postgresql:// address (HistoryServerAddress): same schema, same ladder.
// A writer opens it on first use and creates it when missing; a
// reader only ever opens it read-only and never creates or converts it.
// Both check the schema version before anything else and leave a newer
// file alone; a writer brings an older one up to date (HistorySchema).
// Every method fails softly: a file that cannot be opened or is not a
// database gives false and a warning, never a crash, so a module write
// never depends on it. Times are kept in UTC (ISO 8601 with milliseconds).
class HistoryStore
{
public:
    static constexpr int kSchemaVersion = HistorySchema::kCurrentVersion;
    // Long enough for another program's whole transaction; the rows are few.
    static constexpr int kPatientBusyTimeoutMs = 30000;

    enum class Access { ReadWrite, ReadOnly };

    // The path (or server address) as HistoryLocation resolves it; the schema another ladder
    // than this program's only to try one.
    explicit HistoryStore(const QString &path, Access access = Access::ReadWrite,
                          const HistorySchema &schema = HistorySchema::current());
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // How long a write waits for another program's lock before it gives up
    // as busy. Set before the first call.
    void setBusyTimeout(int milliseconds) { busyTimeoutMs = milliseconds; }

    // All entries in one transaction: another process writing at the same
    // time waits for its turn (up to the busy time-out) instead of losing rows.
    // A row whose id is already there is left as it is; added (when given)
    // counts the rows that were not.
    bool record(const QVector<HistoryEntry> &entries, int *added = nullptr);
    // Removes the rows with these ids, in one transaction.
    bool remove(const QStringList &rowIds);
    // Oldest first. A missing file has no rows.
    bool read(const HistoryFilter &filter, QVector<HistoryEntry> *entries);
    // Why the last call failed.
    HistoryFailure failure() const { return lastFailure; }
    // Opened, schema checked: a failure since was the read's or the write's.
    bool isOpen() const { return opened; }
    // The last call failed only because another program held the file
    // locked: the same call may succeed later.
    bool wasBusy() const { return busy; }

private:
    bool open();
    bool openOnServer();
    QString beginStatement() const;
    bool prepareSchema();
    bool climbOneStep(bool *done);
    bool fail(HistoryFailure::Operation operation, HistoryFailure::Reason reason,
              const QString &systemReason = QString(), int schemaVersion = 0);
    bool failWith(HistoryFailure::Operation operation, const HistoryFailure &why);

    QString path;
    Access access;
    HistorySchema schema;
    QString connectionName;
    int busyTimeoutMs = kPatientBusyTimeoutMs;
    bool opened = false;
    bool empty = false; // a reader found no tables yet
    bool busy = false;
    HistoryFailure lastFailure;
    bool onServer = false;
    HistoryServerAddress server;
};
