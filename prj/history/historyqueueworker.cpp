#include "historyqueueworker.h"

HistoryQueueWorker::HistoryQueueWorker(const QString &path, int busyTimeoutMs, int retryMs, Report report)
    : store(std::make_unique<HistoryStore>(path)), report(std::move(report))
{
    store->setBusyTimeout(busyTimeoutMs);
    retry.setParent(this);
    retry.setSingleShot(true);
    retry.setInterval(retryMs);
    connect(&retry, &QTimer::timeout, this, [this]() { attempt(false); });
}

// The attempt waits for the rows already queued behind these, so that
// rows coming while a transaction is under way go into one next
// transaction, not one each: each commit waits for the disk.
void HistoryQueueWorker::take(const QVector<HistoryEntry> &entries)
{
    pending += entries;
    if (attemptPosted) {
        return;
    }
    attemptPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            attemptPosted = false;
            attempt(true);
        },
        Qt::QueuedConnection);
}

QVector<HistoryEntry> HistoryQueueWorker::finish()
{
    retry.stop();
    attempt(false);
    retry.stop();
    store.reset();
    QVector<HistoryEntry> left;
    left.swap(pending);
    return left;
}

// All waiting rows go in one transaction, in the order they came.
void HistoryQueueWorker::attempt(bool newRows)
{
    if (pending.isEmpty() || !store) {
        return;
    }
    Outcome outcome;
    outcome.newRows = newRows;
    if (store->record(pending)) {
        outcome.written = pending.size();
        outcome.afterDelay = delayed;
        delayed = false;
        pending.clear();
        retry.stop();
    } else if (store->wasBusy()) {
        outcome.waiting = pending.size();
        outcome.why = store->failure();
        delayed = true;
        retry.start();
    } else {
        outcome.lost = pending.size();
        outcome.why = store->failure();
        delayed = false;
        pending.clear();
    }
    report(outcome);
}
