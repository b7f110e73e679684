#pragma once

#include "prj/config/linktarget.h"
#include "prj/history/historyentry.h"

#include <QString>
#include <QVector>

// The window's side of the history: entries stamped as the window's, kept
// in history.sqlite beside the settings file. Recording never stops a
// write to a module; when the file cannot be used the caller gets the
// reason, to tell the user.
class WindowHistory
{
public:
    static QString path();
    static HistoryEntry stamp(const LinkTarget &target);
    // Empty when the entries were recorded (or there were none), otherwise
    // why they were not.
    static QString record(const QVector<HistoryEntry> &entries);
};
