/*
 * Parks rows in a local store file and later moves them to a server's store. Each call opens the
 * file anew by its path, so only that path and the last failure live between calls.
 */
#include "historyoutbox.h"

#include "historyfilter.h"
#include "historystore.h"

#include <QFileInfo>

const char HistoryOutbox::kFileName[] = "history-queue.sqlite";

HistoryOutbox::HistoryOutbox(const QString &path) : filePath(path) {}

int HistoryOutbox::waiting() const
{
    if (!QFileInfo::exists(filePath)) {
        return 0;
    }
    HistoryStore file(filePath, HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    // An unreadable file counts as 0 here, just like a missing one, and leaves lastFailure as it
    // was.
    return file.read(HistoryFilter(), &entries) ? entries.size() : 0;
}

bool HistoryOutbox::keep(const QVector<HistoryEntry> &entries)
{
    HistoryStore file(filePath);
    if (!file.record(entries)) {
        lastFailure = file.failure();
        return false;
    }
    return true;
}

bool HistoryOutbox::sendTo(HistoryStore &server, int *sent)
{
    *sent = 0;
    if (!QFileInfo::exists(filePath)) {
        return true;
    }
    HistoryStore file(filePath);
    QVector<HistoryEntry> entries;
    if (!file.read(HistoryFilter(), &entries)) {
        lastFailure = file.failure();
        return false;
    }
    if (entries.isEmpty()) {
        return true;
    }
    // The file still holds the rows during this call, so a refusal loses nothing: they stay for
    // the next try and sent remains 0.
    if (!server.record(entries)) {
        lastFailure = server.failure();
        return false;
    }
    // On the server now: a failure to remove them here only means they
    // are sent again later, and stored once all the same.
    QStringList rowIds;
    for (const HistoryEntry &entry : entries) {
        rowIds << entry.rowId;
    }
    if (!file.remove(rowIds)) {
        lastFailure = file.failure();
        return false;
    }
    *sent = entries.size();
    return true;
}
