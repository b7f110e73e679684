#pragma once

#include "prj/document/transport.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/session/resultreceiver.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// Hands each result of one device-function object to the receiver (a
// module's channel) it belongs to. Over Ethernet that is the module with the result's
// uid; on a serial line there is one module, and the uid only labels.
// Results nobody waits for are dropped. The end of each exchange goes to
// the same receiver, which counts its time-out from there.
class ResultRouter : public QObject
{
    Q_OBJECT

public:
    ResultRouter(VirMbFunction *function, Transport transport, QObject *parent = nullptr);

    VirMbFunction *function() const { return deviceFunction; }
    Transport transport() const { return kind; }

    void attach(ResultReceiver *receiver, const QString &uid);
    void detach(ResultReceiver *receiver);

private:
    void route(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid);
    void routeExchangeEnd(const QString &mcuUid);
    // The receivers a result with that uid belongs to.
    QList<ResultReceiver *> receiversOf(const QString &mcuUid) const;

    VirMbFunction *deviceFunction;
    Transport kind;
    QHash<QString, ResultReceiver *> byUid; // Ethernet, lowercase uids
    QList<ResultReceiver *> lineReceivers;  // serial
};
