#pragma once

#include "prj/history/historyentry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Histories as the tests need them, and what a reader must leave as it was.
class HistoryFixtures
{
public:
    // A row as a program writes it for one block of one module: address 1
    // made 7, committed and verified.
    static HistoryEntry entry(const QString &uid, const QDateTime &time, const QString &block);
    // A history (a file or a server address) as the program of the first
    // version left it: its tables and these rows, without row ids.
    static bool writeFirstVersion(const QString &location, const QVector<HistoryEntry> &entries);
    // Everything a reader could change: the folder's names, and each file's
    // bytes and modification time.
    static QStringList folderState(const QString &folder);
};
