#pragma once

#include <QDateTime>
#include <QString>

// One change written to a module, as the history keeps it. The values are
// JSON objects of the block's fields; a secret appears only as "changed".
struct HistoryEntry
{
    QDateTime time;  // UTC, as the file keeps it; only the window shows local time
    QString program; // "window" or "command line"
    QString user;
    QString host;
    QString transport; // "ethernet uid ..." or "serial PORT address N"
    QString uid;
    QString model;
    QString block;  // "uart", "can", "eth", "mqtt", "defaults" or "restart"
    QString before; // empty when it was not read
    QString after;
    QString commitResult;
    QString readBackResult;
    // Made by the program when the row is first kept: the same row sent
    // twice is stored once.
    QString rowId;

    // The user and host this process runs for, and the current time.
    static HistoryEntry stamped(const QString &program);
    static QString newRowId();
};
