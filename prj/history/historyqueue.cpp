/*
 * Passes rows to a worker on a second thread and turns the worker's outcomes into signals on the
 * owner's thread. Calls in both directions are posted as events, so the row count and the last
 * problem are touched by one thread and need no lock. record() raises the count, take() lowers it
 * by the rows that are settled, and finish() stops the thread, after which record() does nothing.
 */
#include "historyqueue.h"

#include <QCoreApplication>
#include <QEvent>

HistoryQueue::HistoryQueue(const QString &path, const QString &outboxPath, int busyTimeoutMs, QObject *parent)
    : QObject(parent)
{
    // Queued signal connections copy their arguments, which Qt can do only for a registered type.
    qRegisterMetaType<HistoryFailure>();
    // The worker reports from its thread; the outcome is taken on ours.
    worker = new HistoryQueueWorker(path, outboxPath, {busyTimeoutMs, kRetryMs, kServerRetryMs},
                                    [this](const HistoryQueueWorker::Outcome &outcome) {
                                        QMetaObject::invokeMethod(
                                            this, [this, outcome]() { take(outcome); }, Qt::QueuedConnection);
                                    });
    // An object with a parent cannot change threads, so the worker gets none and is deleted by
    // hand in finish().
    worker->moveToThread(&workerThread);
    workerThread.setObjectName(QStringLiteral("history"));
    workerThread.start();
    HistoryQueueWorker *target = worker;
    // Posted rather than called, because the worker's timer has to be started from the thread it
    // lives in.
    QMetaObject::invokeMethod(
        worker, [target]() { target->start(); }, Qt::QueuedConnection);
}

HistoryQueue::~HistoryQueue()
{
    finish();
}

void HistoryQueue::record(const QVector<HistoryEntry> &entries)
{
    if (entries.isEmpty() || !worker) {
        return;
    }
    waitingRows += entries.size();
    // Each row gets its id here, once: the worker may send it again.
    QVector<HistoryEntry> identified = entries;
    for (HistoryEntry &entry : identified) {
        if (entry.rowId.isEmpty()) {
            entry.rowId = HistoryEntry::newRowId();
        }
    }
    HistoryQueueWorker *target = worker;
    QMetaObject::invokeMethod(
        worker, [target, identified]() { target->take(identified); }, Qt::QueuedConnection);
}

QVector<HistoryEntry> HistoryQueue::finish()
{
    QVector<HistoryEntry> left;
    if (!worker) {
        return left;
    }
    // The worker comes back to this thread, to be deleted here.
    HistoryQueueWorker *target = worker;
    QThread *home = thread();
    // Blocking keeps the reference to left valid while the worker fills it, and rows posted
    // earlier are handled first. The move back is made inside the call because an object can only
    // be pushed away from its current thread.
    QMetaObject::invokeMethod(
        worker,
        [target, home, &left]() {
            left = target->finish();
            target->moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    workerThread.quit();
    workerThread.wait();
    // Outcomes the worker posted before it stopped are still queued for this object. They must be
    // delivered while worker is set, since take() ignores whatever comes after it is null.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete worker;
    worker = nullptr;
    waitingRows = left.size();
    return left;
}

void HistoryQueue::take(const HistoryQueueWorker::Outcome &outcome)
{
    if (!worker) {
        return;
    }
    // When the file is locked all three numbers are 0, so the count stays as it was.
    waitingRows -= outcome.written + outcome.lost + outcome.kept;
    problem = outcome.why;
    if (outcome.waiting > 0 && outcome.newRows) {
        emit delayed(outcome.why, outcome.waiting);
    }
    if (outcome.kept > 0) {
        emit keptForServer(outcome.why, outcome.stillKept, outcome.outboxPath);
    }
    if (outcome.lost > 0) {
        emit failed(outcome.why, outcome.lost);
    }
    // With 3 rows written after a lock and 2 sent from the outbox, caught is 5. Rows written at
    // the first try do not count.
    const int caught = (outcome.afterDelay ? outcome.written : 0) + outcome.sentLater;
    if (caught > 0 && waitingRows == 0 && outcome.stillKept == 0) {
        emit caughtUp(caught);
    }
}
