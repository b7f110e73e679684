#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyqueueworker.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

// Writes history rows on a thread of its own, so whoever records never
// waits on the file: while another program holds it locked, the rows wait
// here and go in once the lock is gone. Rows a history server cannot take
// wait in the outbox file (HistoryDelivery) and are sent once it is back.
class HistoryQueue : public QObject
{
    Q_OBJECT

public:
    // A lock held longer than this is waited out here, not in SQLite.
    static constexpr int kBusyTimeoutMs = 100;
    static constexpr int kRetryMs = 1000;
    // A server that is away is asked again this often.
    static constexpr int kServerRetryMs = 5000;

    // outboxPath: where rows wait for a server (HistoryLocation::outboxPath).
    // busyTimeoutMs: how long one try waits for another program's lock.
    HistoryQueue(const QString &path, const QString &outboxPath, int busyTimeoutMs = kBusyTimeoutMs,
                 QObject *parent = nullptr);
    ~HistoryQueue() override;

    // Returns at once; the outcome comes as a signal when it is news.
    void record(const QVector<HistoryEntry> &entries);
    // Rows taken and not yet written.
    int waiting() const { return waitingRows; }
    // Why the last try failed.
    HistoryFailure lastProblem() const { return problem; }
    // Tries the waiting rows once more and stops the thread; the outcomes
    // still on their way are signalled first. Returns what still could not
    // be written.
    QVector<HistoryEntry> finish();

signals:
    // New rows could not go in yet: the file is locked (why); they wait.
    void delayed(const HistoryFailure &why, int waiting);
    // Rows that had waited (for a lock, or in the outbox for the server)
    // are written; nothing waits any more.
    void caughtUp(int written);
    // The server could not take new rows (why): they are kept in the
    // outbox file, which now holds waiting rows, and sent once it is back.
    void keptForServer(const HistoryFailure &why, int waiting, const QString &outboxPath);
    // The file cannot take rows at all (why): these are not recorded.
    void failed(const HistoryFailure &why, int lost);

private:
    void take(const HistoryQueueWorker::Outcome &outcome);

    QThread workerThread;
    HistoryQueueWorker *worker = nullptr;
    int waitingRows = 0;
    HistoryFailure problem;
};
