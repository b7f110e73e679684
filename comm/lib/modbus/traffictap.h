#pragma once

#include "comm/lib/modbus/trafficframe.h"

#include <QList>

// Receives every frame the transports send and receive, secrets masked.
// Called on the thread of the transports (the GUI thread), from inside their
// handlers: a listener stores or prints the frame and returns, it never
// calls back into a port.
class TrafficListener
{
public:
    virtual ~TrafficListener();
    virtual void frameSeen(const TrafficFrame &frame) = 0;
};

// The one place the transports report their frames to. While nobody listens
// a transport only asks isWatched() and builds nothing.
class TrafficTap
{
public:
    static void addListener(TrafficListener *listener);
    static void removeListener(TrafficListener *listener);
    static bool isWatched() { return watched; }

    // Gives the frame its sequence number and time, masks its secrets and
    // hands it to every listener. Returns the sequence number.
    static quint64 publish(TrafficFrame frame);

private:
    static void maskSecrets(TrafficFrame *frame);

    static bool watched;
    static QList<TrafficListener *> listeners;
    static quint64 lastSequence;
};
