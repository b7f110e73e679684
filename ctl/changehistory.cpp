#include "changehistory.h"

#include "console.h"
#include "prj/history/historyrecorder.h"
#include "prj/history/historystore.h"

namespace {
const char kProgram[] = "command line";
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
    HistoryStore store;
    if (!store.record(entries)) {
        Console::err() << "confdevctl: warning: the change was not recorded: " << store.warning() << '\n';
        Console::err().flush();
    }
}
