/*
 * Records changes made from the command line in the history. stamp() prepares an entry with the
 * program's name and the transport, and record() hands the entries to a delivery, which may store
 * them, keep them in the outbox or fail. record() returns nothing: trouble becomes a warning on
 * standard error and does not change a command's exit code.
 */
#include "changehistory.h"

#include "console.h"
#include "factwording.h"
#include "prj/history/historydelivery.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyrecorder.h"

namespace {
const char kProgram[] = "command line";

QString &chosenPath()
{
    // One value for the whole process, empty until choosePath() sets it, which has to happen
    // before path() is asked for.
    static QString path;
    return path;
}
} // namespace

void ChangeHistory::choosePath(const QString &file)
{
    chosenPath() = file;
}

QString ChangeHistory::path()
{
    return HistoryLocation::resolve(chosenPath());
}

QString ChangeHistory::outboxPath()
{
    return HistoryLocation::outboxPath();
}

HistoryEntry ChangeHistory::stamp(const LinkTarget &target)
{
    HistoryEntry entry = HistoryEntry::stamped(QLatin1String(kProgram));
    entry.transport = HistoryRecorder::transportText(target);
    return entry;
}

void ChangeHistory::record(const QVector<HistoryEntry> &entries)
{
    if (entries.isEmpty()) {
        return;
    }
    HistoryDelivery delivery(path(), outboxPath(), HistoryStore::kPatientBusyTimeoutMs);
    const HistoryDelivery::Outcome outcome = delivery.deliver(entries);
    // Kept rows are tested first, because they are only delayed and need a different warning from
    // rows that were not recorded.
    if (outcome.kept > 0) {
        warnKept(FactWording::history(outcome.why), outcome.stillKept, delivery.outboxPath());
    } else if (outcome.lost || outcome.busy) {
        warn(FactWording::history(outcome.why));
    }
}

void ChangeHistory::warnKept(const QString &why, int waiting, const QString &outboxPath)
{
    Console::err() << "confdevctl: warning: the history server cannot take the change now: " << why << '\n'
                   << "confdevctl: " << waiting << " change(s) wait in " << outboxPath
                   << "; the next confdevctl run that records a change sends them once the server is back\n";
    Console::err().flush();
}

void ChangeHistory::warn(const QString &why)
{
    Console::err() << "confdevctl: warning: the change was not recorded: " << why << '\n';
    Console::err().flush();
}
