#pragma once

#include "prj/session/linktarget.h"
#include "prj/history/historyentry.h"

#include <QVector>

// Where the history is, as the overview and `history --help` say it.
constexpr const char kHistoryFileHelp[] =
    "History: --history FILE (before the command), otherwise the environment variable\n"
    "CONFDEV_HISTORY, otherwise $XDG_DATA_HOME/confdev/history.sqlite (~/.local/share/confdev/ when\n"
    "XDG_DATA_HOME is unset). Instead of a FILE, either may name a team's PostgreSQL database,\n"
    "postgresql://user@host[:port]/dbname; its password is never part of it but comes from ~/.pgpass\n"
    "or PGPASSWORD. The window records in the same history (CONFDEV_HISTORY, then App.ini's\n"
    "HistoryPath). Times are kept in UTC.";

// The command line's side of the history: entries stamped as its own, and
// written with a warning on standard error when the file is not usable
// (the module has been written all the same). The file is the window's
// too (HistoryLocation), unless --history names another.
class ChangeHistory
{
public:
    // The file --history FILE names; empty: CONFDEV_HISTORY or the per-user file.
    static void choosePath(const QString &file);
    static QString path();
    // Where rows wait while the history server cannot take them.
    static QString outboxPath();
    static HistoryEntry stamp(const LinkTarget &target);
    // Rows kept earlier for the server are sent first.
    static void record(const QVector<HistoryEntry> &entries);
    static void warn(const QString &why);
    // Rows kept in the outbox for the server (why it could not take them).
    static void warnKept(const QString &why, int waiting, const QString &outboxPath);
};
