#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyqueueworker.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

// Writes history rows on a thread of its own, so whoever records never
// waits on the file: while another program holds it locked, the rows wait
// here and go in once the lock is gone.
class HistoryQueue : public QObject
{
    Q_OBJECT

public:
    // A lock held longer than this is waited out here, not in SQLite.
    static constexpr int kBusyTimeoutMs = 100;
    static constexpr int kRetryMs = 1000;

    // busyTimeoutMs: how long one try waits for another program's lock.
    explicit HistoryQueue(const QString &path, int busyTimeoutMs = kBusyTimeoutMs, QObject *parent = nullptr);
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
    // Rows that had waited are written; nothing waits any more.
    void caughtUp(int written);
    // The file cannot take rows at all (why): these are not recorded.
    void failed(const HistoryFailure &why, int lost);

private:
    void take(const HistoryQueueWorker::Outcome &outcome);

    QThread workerThread;
    HistoryQueueWorker *worker = nullptr;
    int waitingRows = 0;
    HistoryFailure problem;
};
