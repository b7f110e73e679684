#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyfilter.h"

#include <QString>
#include <QVector>

// The history file (SQLite, write-ahead log so readers never block a
// writer). A writer opens it on first use and creates it when missing; a
// reader only ever opens it read-only and never creates or converts it.
// Both check the schema version before anything else and leave a newer
// file alone. Every method fails softly: a file that cannot be opened or
// is not a database gives false and a warning, never a crash, so a module
// write never depends on it.
class HistoryStore
{
public:
    static constexpr int kSchemaVersion = 1;
    // Long enough for another program's whole transaction; the rows are few.
    static constexpr int kPatientBusyTimeoutMs = 30000;

    enum class Access { ReadWrite, ReadOnly };

    // history.sqlite in the working directory, beside App.ini.
    static QString defaultPath();
    // Opens path read-only on a new connection of that name, for a reader
    // with queries of its own, once the schema version allows it; false
    // with the reason otherwise (the connection is then removed again).
    static bool openForReading(const QString &path, const QString &connectionName, QString *why);

    explicit HistoryStore(const QString &path = defaultPath(), Access access = Access::ReadWrite);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // How long a write waits for another program's lock before it gives up
    // as busy. Set before the first call.
    void setBusyTimeout(int milliseconds) { busyTimeoutMs = milliseconds; }

    // All entries in one transaction: another process writing at the same
    // time waits for its turn (up to the busy time-out) instead of losing rows.
    bool record(const QVector<HistoryEntry> &entries);
    // Oldest first. A missing file has no rows.
    bool read(const HistoryFilter &filter, QVector<HistoryEntry> *entries);
    // Why the last call failed, for people.
    QString warning() const { return lastWarning; }
    // The last call failed only because another program held the file
    // locked: the same call may succeed later.
    bool wasBusy() const { return busy; }

private:
    bool open();
    bool prepareSchema();
    bool fail(const QString &what, const QString &why);

    QString path;
    Access access;
    QString connectionName;
    int busyTimeoutMs = kPatientBusyTimeoutMs;
    bool opened = false;
    bool empty = false; // a reader found no tables yet
    bool busy = false;
    QString lastWarning;
};
