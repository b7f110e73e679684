#include "resultrouter.h"

#include "prj/config/deviceresult.h"
#include "prj/config/modulechannel.h"

ResultRouter::ResultRouter(VirMbFunction *function, Transport transport, QObject *parent)
    : QObject(parent), deviceFunction(function), kind(transport)
{
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this, &ResultRouter::route);
}

void ResultRouter::attach(ModuleChannel *channel, const QString &uid)
{
    detach(channel);
    if (kind == Transport::Serial) {
        lineChannels.append(channel);
    } else {
        byUid.insert(uid.toLower(), channel);
    }
}

void ResultRouter::detach(ModuleChannel *channel)
{
    lineChannels.removeAll(channel);
    for (auto it = byUid.begin(); it != byUid.end();) {
        if (it.value() == channel) {
            it = byUid.erase(it);
        } else {
            ++it;
        }
    }
}

// The record behind pData lives only while this runs: it is copied first.
void ResultRouter::route(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
{
    if (kind == Transport::Serial) {
        if (lineChannels.isEmpty()) {
            return;
        }
        const DeviceResult result = DeviceResult::copy(err, func, pData, mcuUid);
        const QList<ModuleChannel *> channels = lineChannels;
        for (ModuleChannel *channel : channels) {
            channel->deliver(result);
        }
        return;
    }
    ModuleChannel *channel = byUid.value(mcuUid.toLower());
    if (channel) {
        channel->deliver(DeviceResult::copy(err, func, pData, mcuUid));
    }
}
