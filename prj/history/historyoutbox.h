#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyfailure.h"

#include <QString>
#include <QVector>

class HistoryStore;

// Rows meant for a history server that could not take them, kept in a
// local SQLite file of the history's own schema until it can. Each row
// keeps the id it was made with, so a row sent twice (the answer lost, or
// two programs sending the same file) is still stored once on the server.
class HistoryOutbox
{
public:
    static const char kFileName[];

    explicit HistoryOutbox(const QString &path);

    QString path() const { return filePath; }
    // Rows waiting; none when there is no file. Never creates it.
    int waiting() const;
    bool keep(const QVector<HistoryEntry> &entries);
    // Sends every waiting row to the server, oldest first, and only then
    // removes them here. sent counts the rows that left this file.
    bool sendTo(HistoryStore &server, int *sent);
    // Why the last call failed: the file's reason, or the server's.
    HistoryFailure failure() const { return lastFailure; }

private:
    QString filePath;
    HistoryFailure lastFailure;
};
