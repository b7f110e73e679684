#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyfilter.h"

#include <QString>
#include <QVector>

// The history file (SQLite, write-ahead log so readers never block a
// writer). Opened on first use and created when missing. Every method
// fails softly: a file that cannot be opened or is not a database gives
// false and a warning, never a crash, so a module write never depends on it.
class HistoryStore
{
public:
    static constexpr int kSchemaVersion = 1;

    // history.sqlite in the working directory, beside App.ini.
    static QString defaultPath();

    explicit HistoryStore(const QString &path = defaultPath());
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // All entries in one transaction: another process writing at the same
    // time waits for its turn instead of losing rows.
    bool record(const QVector<HistoryEntry> &entries);
    // Oldest first.
    bool read(const HistoryFilter &filter, QVector<HistoryEntry> *entries);
    // Why the last call failed, for people.
    QString warning() const { return lastWarning; }

private:
    bool open();
    bool prepareSchema();
    bool fail(const QString &what, const QString &why);

    QString path;
    QString connectionName;
    bool opened = false;
    QString lastWarning;
};
