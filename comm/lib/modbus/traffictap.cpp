/*
 * Stamps and masks each published frame and hands it to the listeners in the order they were
 * added. publish works on its own copy, so masking leaves the caller's frame as it was. The
 * watched flag is recomputed after each change to the list, so it is true exactly while the list
 * holds a listener.
 */
#include "traffictap.h"

#include "comm/lib/modbus/trafficsecrets.h"

#include <QDateTime>

bool TrafficTap::watched = false;
QList<TrafficListener *> TrafficTap::listeners;
quint64 TrafficTap::lastSequence = 0;

TrafficListener::~TrafficListener() = default;

void TrafficTap::addListener(TrafficListener *listener)
{
    if (listener && !listeners.contains(listener)) {
        listeners.append(listener);
    }
    watched = !listeners.isEmpty();
}

void TrafficTap::removeListener(TrafficListener *listener)
{
    listeners.removeAll(listener);
    watched = !listeners.isEmpty();
}

quint64 TrafficTap::publish(TrafficFrame frame)
{
    frame.sequence = ++lastSequence;
    frame.timeMs = QDateTime::currentMSecsSinceEpoch();
    maskSecrets(&frame);
    // A listener may remove itself while it is told.
    const QList<TrafficListener *> receivers = listeners;
    for (TrafficListener *listener : receivers) {
        // A listener taken out earlier in this round is skipped, since it may be gone; one added
        // meanwhile starts with the next frame.
        if (listeners.contains(listener)) {
            listener->frameSeen(frame);
        }
    }
    return frame.sequence;
}

void TrafficTap::maskSecrets(TrafficFrame *frame)
{
    switch (frame->transport) {
    case TrafficFrame::UdpDatagram:
        frame->bytes = TrafficSecrets::maskedDatagram(frame->bytes);
        break;
    case TrafficFrame::SerialModbus:
        if (frame->direction == TrafficFrame::Sent) {
            frame->bytes = TrafficSecrets::maskedRequestFrame(frame->bytes);
        } else {
            // Without an exchange nothing tells which registers the values belong to, so -1 has
            // them all masked.
            const int start = frame->exchanges.isEmpty() ? -1 : frame->exchanges.constFirst().start;
            frame->bytes = TrafficSecrets::maskedAnswerFrame(frame->bytes, start);
        }
        break;
    case TrafficFrame::SerialSwitch:
        break;
    }
}
