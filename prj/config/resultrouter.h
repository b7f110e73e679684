#pragma once

#include "prj/config/transport.h"
#include "prj/modbus/virmbfunction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class ModuleChannel;

// Hands each result of one device-function object to the channel of the
// module it belongs to. Over Ethernet that is the module with the result's
// uid; on a serial line there is one module, and the uid only labels.
// Results nobody waits for are dropped. The end of each exchange goes to
// the same channel, which counts its time-out from there.
class ResultRouter : public QObject
{
    Q_OBJECT

public:
    ResultRouter(VirMbFunction *function, Transport transport, QObject *parent = nullptr);

    VirMbFunction *function() const { return deviceFunction; }
    Transport transport() const { return kind; }

    void attach(ModuleChannel *channel, const QString &uid);
    void detach(ModuleChannel *channel);

private:
    void route(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid);
    void routeExchangeEnd(const QString &mcuUid);
    // The channels a result with that uid belongs to.
    QList<ModuleChannel *> channelsOf(const QString &mcuUid) const;

    VirMbFunction *deviceFunction;
    Transport kind;
    QHash<QString, ModuleChannel *> byUid; // Ethernet, lowercase uids
    QList<ModuleChannel *> lineChannels;   // serial
};
