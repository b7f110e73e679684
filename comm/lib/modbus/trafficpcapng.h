#pragma once

#include "comm/lib/modbus/trafficframe.h"

#include <QByteArray>

// The UDP side of the traffic as a pcapng capture that packet analysers
// open: one section, one interface of raw IPv4 packets, and one enhanced
// packet block per datagram with the real addresses and ports. Serial frames
// have no place in it and yield nothing.
class TrafficPcapng
{
public:
    // Section header and interface description: the start of every file.
    static QByteArray fileHeader();
    // The enhanced packet block of a UDP frame over IPv4; empty otherwise.
    static QByteArray packetBlock(const TrafficFrame &frame);
    // The IPv4 packet (header, UDP header, datagram) of a UDP frame.
    static QByteArray ipv4Packet(const TrafficFrame &frame);
};
