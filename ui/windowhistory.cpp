#include "windowhistory.h"

#include "appsettings.h"
#include "prj/history/historyrecorder.h"
#include "prj/history/historystore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const char kProgram[] = "window";
const char kFileName[] = "history.sqlite";
} // namespace

QString WindowHistory::path()
{
    if (!appSettings) {
        return HistoryStore::defaultPath();
    }
    return QFileInfo(appSettings->fileName()).dir().filePath(QLatin1String(kFileName));
}

HistoryEntry WindowHistory::stamp(const LinkTarget &target)
{
    HistoryEntry entry = HistoryEntry::stamped(QLatin1String(kProgram));
    entry.transport = HistoryRecorder::transportText(target);
    return entry;
}

QString WindowHistory::record(const QVector<HistoryEntry> &entries)
{
    if (entries.isEmpty()) {
        return QString();
    }
    HistoryStore store(path());
    return store.record(entries) ? QString() : store.warning();
}
