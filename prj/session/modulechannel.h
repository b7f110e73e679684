#pragma once

#include "prj/modbus/virmbfunction.h"
#include "prj/session/deviceresult.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/expectedresults.h"
#include "prj/session/linktarget.h"
#include "prj/session/resultreceiver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class ResultRouter;

// One module's requests, one at a time: each waits for its own results
// (a write for its block's result and then its commit's) under a time-out,
// and is sent again when nothing came back, as often as allowed. A request
// made while another is in progress waits its turn. The outcome reaches the
// caller from the event loop, after the port's handler that delivered the
// last result has returned.
//
// One request may be several exchanges (the MQTT block is four, a write
// adds the commit), all sent at once. A module works through them one at a
// time, so the time-out counts from the end of the module's last exchange:
// from when it could have started on the next.
class ModuleChannel : public QObject, public ResultReceiver
{
    Q_OBJECT

public:
    struct Timing
    {
        int timeoutMs = 1500;
        int attempts = 3;
    };
    // What a request to the target waits for unless told otherwise.
    static Timing defaultTiming(const LinkTarget &target);

    struct Request
    {
        QString block; // names the request in a failure
        // The results that complete the request.
        ExpectedResults expected;
        std::function<int(VirMbFunction *function, const QString &uid)> send;
    };

    using Done = std::function<void(const QVector<DeviceResult> &results)>;
    using Failed = std::function<void(const ExchangeFailure &failure)>;

    // uid empty: not yet known (a serial line's only module before its
    // device information is read).
    ModuleChannel(ResultRouter *router, const QString &uid, const Timing &timing, QObject *parent = nullptr);
    ~ModuleChannel() override;

    QString uid() const { return moduleUid; }
    void setUid(const QString &uid);
    // The uid a request carries: the module's, or every module's while it is
    // not known (on a serial line the uid only labels the results).
    QString requestUid() const;

    // Nothing is called back once context is gone.
    void request(const Request &request, QObject *context, Done done, Failed failed);

    // From the router: a result for this module.
    void deliver(const DeviceResult &result) override;
    // From the router: an exchange with this module ended.
    void exchangeEnded() override;

private:
    struct Queued
    {
        Request request;
        QPointer<QObject> context;
        Done done;
        Failed failed;
    };

    void start(Queued next);
    void startWaitingLater();
    void startWaiting();
    void send();
    void timedOut();
    bool matchesNext(const DeviceResult &result) const;
    void finish(const ExchangeFailure *failure);
    ExchangeFailure failure(ExchangeFailure::Reason reason, int err = 0) const;

    QPointer<ResultRouter> router;
    QString moduleUid;
    Timing timing;
    QTimer timer;

    bool active = false;
    Request current;
    QPointer<QObject> context;
    Done done;
    Failed failed;
    int attempt = 0;
    QVector<DeviceResult> received;
    QVector<Queued> waiting;
};
