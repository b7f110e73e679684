/*
 * Connects one function object's two signals to the channels attached here. Both the result path
 * and the exchange-end path look up their receivers through channelsOf(), so they reach the same
 * channels. The transport fixed at construction decides which of the two containers is filled and
 * read.
 */
#include "resultrouter.h"

#include "prj/config/deviceresult.h"
#include "prj/config/modulechannel.h"

ResultRouter::ResultRouter(VirMbFunction *function, Transport transport, QObject *parent)
    : QObject(parent), deviceFunction(function), kind(transport)
{
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this, &ResultRouter::route);
    connect(function, &VirMbFunction::sigExchangeFinished, this, &ResultRouter::routeExchangeEnd);
}

void ResultRouter::attach(ModuleChannel *channel, const QString &uid)
{
    // A channel attached again under another uid must not stay reachable under the old one.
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
    // The map is searched by value because the caller gives no uid; erase() returns the next valid
    // iterator.
    for (auto it = byUid.begin(); it != byUid.end();) {
        if (it.value() == channel) {
            it = byUid.erase(it);
        } else {
            ++it;
        }
    }
}

QList<ModuleChannel *> ResultRouter::channelsOf(const QString &mcuUid) const
{
    if (kind == Transport::Serial) {
        return lineChannels;
    }
    ModuleChannel *channel = byUid.value(mcuUid.toLower());
    return channel ? QList<ModuleChannel *>{channel} : QList<ModuleChannel *>{};
}

// The record behind pData lives only while this runs: it is copied first.
void ResultRouter::route(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
{
    const QList<ModuleChannel *> channels = channelsOf(mcuUid);
    if (channels.isEmpty()) {
        return;
    }
    const DeviceResult result = DeviceResult::copy(err, func, pData, mcuUid);
    // This list is a separate copy, so an attach() or detach() made during delivery does not
    // disturb the loop.
    for (ModuleChannel *channel : channels) {
        channel->deliver(result);
    }
}

void ResultRouter::routeExchangeEnd(const QString &mcuUid)
{
    const QList<ModuleChannel *> channels = channelsOf(mcuUid);
    for (ModuleChannel *channel : channels) {
        channel->exchangeEnded();
    }
}
