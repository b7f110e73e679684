/*
 * Passes the two signals of a device-function object on to the receivers attached for them. Both
 * go through receiversOf(), which gives every attached receiver on a serial line and otherwise the
 * one stored under the uid, regardless of case. Receivers are not owned, so one must be detached
 * before it is destroyed.
 */
#include "resultrouter.h"

#include "prj/session/deviceresult.h"

ResultRouter::ResultRouter(VirMbFunction *function, Transport transport, QObject *parent)
    : QObject(parent), deviceFunction(function), kind(transport)
{
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this, &ResultRouter::route);
    connect(function, &VirMbFunction::sigExchangeFinished, this, &ResultRouter::routeExchangeEnd);
}

void ResultRouter::attach(ResultReceiver *receiver, const QString &uid)
{
    // Attaching again moves a receiver: its old uid no longer leads to it, and on a serial line it
    // is not listed twice, which would deliver each result twice.
    detach(receiver);
    if (kind == Transport::Serial) {
        lineReceivers.append(receiver);
    } else {
        // An entry already under this uid is replaced, so the receiver attached last gets the
        // results.
        byUid.insert(uid.toLower(), receiver);
    }
}

void ResultRouter::detach(ResultReceiver *receiver)
{
    lineReceivers.removeAll(receiver);
    for (auto it = byUid.begin(); it != byUid.end();) {
        if (it.value() == receiver) {
            it = byUid.erase(it);
        } else {
            ++it;
        }
    }
}

// The list is returned by value, so a receiver that attaches or detaches while it is being called
// does not disturb the caller's loop.
QList<ResultReceiver *> ResultRouter::receiversOf(const QString &mcuUid) const
{
    if (kind == Transport::Serial) {
        return lineReceivers;
    }
    ResultReceiver *receiver = byUid.value(mcuUid.toLower());
    return receiver ? QList<ResultReceiver *>{receiver} : QList<ResultReceiver *>{};
}

// The record behind pData lives only while this runs: it is copied first.
void ResultRouter::route(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
{
    const QList<ResultReceiver *> receivers = receiversOf(mcuUid);
    if (receivers.isEmpty()) {
        return;
    }
    const DeviceResult result = DeviceResult::copy(err, func, pData, mcuUid);
    for (ResultReceiver *receiver : receivers) {
        receiver->deliver(result);
    }
}

void ResultRouter::routeExchangeEnd(const QString &mcuUid)
{
    const QList<ResultReceiver *> receivers = receiversOf(mcuUid);
    for (ResultReceiver *receiver : receivers) {
        receiver->exchangeEnded();
    }
}
