/*
 * Hands rows to the history store and, for a server, falls back on the outbox. A file's failure
 * goes straight back to the caller, while a failure in either server step, sending what waited or
 * recording the new rows, ends in keepForLater(). The store stays open between deliveries until
 * that path replaces it.
 */
#include "historydelivery.h"

#include "historyserveraddress.h"

HistoryDelivery::HistoryDelivery(const QString &location, const QString &outboxPath, int busyTimeoutMs)
    : location(location), busyTimeoutMs(busyTimeoutMs), outbox(outboxPath),
      onServer(HistoryServerAddress::isServerAddress(location))
{
    openStore();
}

void HistoryDelivery::openStore()
{
    store = std::make_unique<HistoryStore>(location);
    store->setBusyTimeout(busyTimeoutMs);
}

HistoryDelivery::~HistoryDelivery() = default;

HistoryDelivery::Outcome HistoryDelivery::deliver(const QVector<HistoryEntry> &entries)
{
    Outcome outcome;
    if (!onServer) {
        // An empty list succeeds without touching the file.
        if (entries.isEmpty() || store->record(entries)) {
            outcome.written = entries.size();
            return outcome;
        }
        outcome.why = store->failure();
        outcome.busy = store->wasBusy();
        // A locked file is not a loss: the caller still has the rows and can try again.
        outcome.lost = !outcome.busy;
        return outcome;
    }
    // What waited goes first: it was committed to its module before these.
    if (!outbox.sendTo(*store, &outcome.sentLater)) {
        // The new rows are not tried now, or they would overtake those still waiting.
        return keepForLater(entries, outbox.failure(), outcome.sentLater);
    }
    if (!entries.isEmpty() && !store->record(entries)) {
        return keepForLater(entries, store->failure(), outcome.sentLater);
    }
    outcome.written = entries.size();
    return outcome;
}

HistoryDelivery::Outcome HistoryDelivery::keepForLater(const QVector<HistoryEntry> &entries,
                                                       const HistoryFailure &why, int sentLater)
{
    Outcome outcome;
    outcome.why = why;
    outcome.sentLater = sentLater;
    if (!entries.isEmpty() && !outbox.keep(entries)) {
        outcome.lost = true;
        // The outbox's failure replaces the server's, as it is why the rows are lost.
        outcome.why = outbox.failure();
        outcome.stillKept = outbox.waiting();
        return outcome;
    }
    outcome.kept = entries.size();
    outcome.stillKept = outbox.waiting();
    // The next try connects afresh: a connection the server dropped stays dropped.
    openStore();
    return outcome;
}
