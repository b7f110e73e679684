#include "historyqueueworker.h"

#include "historyoutbox.h"

HistoryQueueWorker::HistoryQueueWorker(const QString &path, const QString &outboxPath, const Timing &timing,
                                       Report report)
    : delivery(std::make_unique<HistoryDelivery>(path, outboxPath, timing.busyTimeoutMs)),
      report(std::move(report)), retryMs(timing.retryMs), serverRetryMs(timing.serverRetryMs)
{
    retry.setParent(this);
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, this, [this]() { attempt(false); });
}

void HistoryQueueWorker::start()
{
    outboxWaiting = delivery->toServer() && HistoryOutbox(delivery->outboxPath()).waiting() > 0;
    attempt(false);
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
    // Only the rows given to this queue: what waits in the outbox stays
    // there for the next program, and closing does not wait on a server
    // that is away.
    outboxWaiting = false;
    attempt(false);
    retry.stop();
    delivery.reset();
    QVector<HistoryEntry> left;
    left.swap(pending);
    return left;
}

// All waiting rows go in one transaction, in the order they came, after
// what waits in the outbox.
void HistoryQueueWorker::attempt(bool newRows)
{
    if (!delivery || (pending.isEmpty() && !outboxWaiting)) {
        return;
    }
    const HistoryDelivery::Outcome delivered = delivery->deliver(pending);
    Outcome outcome;
    outcome.newRows = newRows;
    outcome.why = delivered.why;
    outcome.outboxPath = delivery->outboxPath();
    if (delivered.busy) {
        outcome.waiting = pending.size();
        delayed = true;
        retry.start(retryMs);
        report(outcome);
        return;
    }
    outcome.written = delivered.written;
    outcome.kept = delivered.kept;
    outcome.sentLater = delivered.sentLater;
    outcome.stillKept = delivered.stillKept;
    outcome.lost = delivered.lost ? pending.size() : 0;
    outcome.afterDelay = delayed && delivered.written > 0;
    delayed = false;
    pending.clear();
    outboxWaiting = delivered.stillKept > 0;
    if (outboxWaiting) {
        retry.start(serverRetryMs);
    } else {
        retry.stop();
    }
    report(outcome);
}
