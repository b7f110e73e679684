#pragma once

#include "prj/config/linktarget.h"
#include "prj/history/historyentry.h"

#include <QVector>

// The command line's side of the history: entries stamped as its own, and
// written with a warning on standard error when the file is not usable
// (the module has been written all the same).
class ChangeHistory
{
public:
    static HistoryEntry stamp(const LinkTarget &target);
    static void record(const QVector<HistoryEntry> &entries);
    static void warn(const QString &why);
};
