#pragma once

#include "comm/lib/modbus/trafficframe.h"

#include <QString>

// A traffic frame as one line of text (trace, monitor, saved text), and the
// parts it is made of. Only the frame's own (already masked) bytes are shown.
class TrafficText
{
public:
    // "12:30:05.123 #7 RX udp 10.0.0.1:52445 <- 10.0.0.9:52685 [uid … dev 1
    // fc 0x03 start 0xA000 count 35 answers #6] | 59 56 00 …"
    static QString line(const TrafficFrame &frame);
    static QString summary(const TrafficFrame &frame);
    static QString direction(const TrafficFrame &frame);
    static QString transport(const TrafficFrame &frame);
    static QString endpoints(const TrafficFrame &frame);
    static QString hexBytes(const QByteArray &bytes);
    static QString dropText(TrafficExchange::Drop drop);
};
