#pragma once

#include "prj/history/historydelivery.h"
#include "prj/history/historyentry.h"
#include "prj/history/historyfailure.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

// The thread side of a history queue: holds the rows not yet delivered,
// writes them with a short busy time-out and, while another program holds
// the file locked, tries them again every retry interval. Rows a server
// could not take are in the outbox (HistoryDelivery); while some wait
// there, they are tried again every server retry interval. Every call runs
// on the queue's thread.
class HistoryQueueWorker : public QObject
{
public:
    struct Outcome
    {
        int written = 0;
        int waiting = 0;   // still held, the file being locked
        int lost = 0;      // the history is not usable: not tried again
        int kept = 0;      // in the outbox, for the server once it is back
        int sentLater = 0; // rows from the outbox now on the server
        int stillKept = 0; // rows in the outbox after this try
        bool newRows = false;
        bool afterDelay = false; // written rows had waited for a lock
        HistoryFailure why;
        QString outboxPath;
    };
    using Report = std::function<void(const Outcome &)>;
    struct Timing
    {
        int busyTimeoutMs;
        int retryMs;
        int serverRetryMs;
    };

    HistoryQueueWorker(const QString &path, const QString &outboxPath, const Timing &timing, Report report);

    // Rows an earlier run left in the outbox are sent as soon as the server
    // takes them.
    void start();
    void take(const QVector<HistoryEntry> &entries);
    // One last try; the history is closed. Returns what is still neither
    // written nor kept.
    QVector<HistoryEntry> finish();

private:
    void attempt(bool newRows);

    std::unique_ptr<HistoryDelivery> delivery;
    QVector<HistoryEntry> pending;
    QTimer retry;
    Report report;
    int retryMs;
    int serverRetryMs;
    bool delayed = false;
    bool outboxWaiting = false;
    bool attemptPosted = false;
};
