#pragma once

#include "prj/session/linktarget.h"
#include "prj/history/historyentry.h"
#include "prj/history/historyqueue.h"

#include <QObject>
#include <QString>
#include <QVector>

// The window's side of the history: entries stamped as the window's, kept
// in the history file the command line uses too (HistoryLocation; App.ini
// may name another with the key HistoryPath). Recording never stops a
// write to a module and never makes the window wait: the rows are written
// on a thread of their own, and while another program holds the file
// locked they wait and go in once it is free. The hint tells the user what
// could not be recorded yet, what was recorded later and what is lost; what
// still waits when the window closes goes to standard error and the log.
// Rows a history server cannot take wait in the outbox beside App.ini and
// are sent when it is back, by this window or the next one.
class WindowHistory : public QObject
{
    Q_OBJECT

public:
    // Resolved again on each call: CONFDEV_HISTORY, then App.ini's
    // HistoryPath, then the per-user file.
    static QString path();
    // Where rows wait while a history server cannot take them: beside App.ini.
    static QString outboxPath();
    static HistoryEntry stamp(const LinkTarget &target);

    explicit WindowHistory(QObject *parent = nullptr);
    ~WindowHistory() override;

    void record(const QVector<HistoryEntry> &entries);

signals:
    void hint(const QString &text);

private:
    void reportUnrecorded(const QVector<HistoryEntry> &entries);

    HistoryQueue queue;
    int keptRows = 0;
};
