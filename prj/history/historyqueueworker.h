#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyfailure.h"
#include "prj/history/historystore.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

// The thread side of a history queue: holds the rows not yet in the file,
// writes them with a short busy time-out and, while another program holds
// the file locked, tries them again every retry interval. Every call runs
// on the queue's thread.
class HistoryQueueWorker : public QObject
{
public:
    struct Outcome
    {
        int written = 0;
        int waiting = 0; // still held, the file being locked
        int lost = 0;    // the file is not usable: not tried again
        bool newRows = false;
        bool afterDelay = false; // written rows had waited for a lock
        HistoryFailure why;
    };
    using Report = std::function<void(const Outcome &)>;

    HistoryQueueWorker(const QString &path, int busyTimeoutMs, int retryMs, Report report);

    void take(const QVector<HistoryEntry> &entries);
    // One last try; the file is closed. Returns what is still not written.
    QVector<HistoryEntry> finish();

private:
    void attempt(bool newRows);

    std::unique_ptr<HistoryStore> store;
    QVector<HistoryEntry> pending;
    QTimer retry;
    Report report;
    bool delayed = false;
    bool attemptPosted = false;
};
