#pragma once

#include "prj/history/historyentry.h"
#include "prj/history/historyfailure.h"
#include "prj/history/historyoutbox.h"
#include "prj/history/historystore.h"

#include <QString>
#include <QVector>

#include <memory>

// Takes rows to the history that is set. A file takes them or not (a lock
// held elsewhere leaves them to the caller to try again). A server that
// cannot take them (down, unreachable, refusing) does not lose them: they
// go to the outbox beside the settings, and every later delivery sends what
// waits there first, so the server keeps each module's rows in order.
class HistoryDelivery
{
public:
    struct Outcome
    {
        int written = 0; // rows given now, in the history
        int kept = 0;    // rows given now, kept in the outbox for the server
        int sentLater = 0; // rows kept earlier, sent to the server now
        int stillKept = 0; // rows in the outbox after this call
        bool busy = false; // a file locked elsewhere: nothing done, try again
        bool lost = false; // rows given now could not be kept anywhere
        HistoryFailure why;
    };

    // outboxPath: where rows for a server wait (HistoryLocation::outboxPath).
    HistoryDelivery(const QString &location, const QString &outboxPath, int busyTimeoutMs);
    ~HistoryDelivery();
    HistoryDelivery(const HistoryDelivery &) = delete;
    HistoryDelivery &operator=(const HistoryDelivery &) = delete;

    bool toServer() const { return onServer; }
    QString outboxPath() const { return outbox.path(); }
    // The rows (none: only what waits in the outbox).
    Outcome deliver(const QVector<HistoryEntry> &entries);

private:
    void openStore();
    // sentLater: outbox rows that reached the server before this failure.
    Outcome keepForLater(const QVector<HistoryEntry> &entries, const HistoryFailure &why, int sentLater);

    QString location;
    int busyTimeoutMs;
    std::unique_ptr<HistoryStore> store;
    HistoryOutbox outbox;
    bool onServer = false;
};
