#include "changehistory.h"

#include "console.h"
#include "factwording.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyrecorder.h"
#include "prj/history/historystore.h"

namespace {
const char kProgram[] = "command line";

QString &chosenPath()
{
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

HistoryEntry ChangeHistory::stamp(const LinkTarget &target)
{
    HistoryEntry entry = HistoryEntry::stamped(QLatin1String(kProgram));
    entry.transport = HistoryRecorder::transportText(target);
    return entry;
}

void ChangeHistory::record(const QVector<HistoryEntry> &entries)
{
    HistoryStore store(path());
    if (!entries.isEmpty() && !store.record(entries)) {
        warn(FactWording::history(store.failure()));
    }
}

void ChangeHistory::warn(const QString &why)
{
    Console::err() << "confdevctl: warning: the change was not recorded: " << why << '\n';
    Console::err().flush();
}
