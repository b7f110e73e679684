#pragma once

#include "comm/lib/modbus/trafficframe.h"

#include <QByteArray>
#include <QString>

// A traffic frame as the monitor keeps it, a hundred thousand at a time: the
// bytes and the exchanges share one byte array, IPv4 addresses are numbers,
// and no text is made until a row is shown (unpacked() gives the frame back).
class PackedTrafficFrame
{
public:
    PackedTrafficFrame() = default;
    explicit PackedTrafficFrame(const TrafficFrame &frame);

    TrafficFrame unpacked() const;
    QByteArray bytes() const { return packed.left(byteCount); }
    quint64 sequence() const { return frameSequence; }
    qint64 timeMs() const { return frameTimeMs; }
    TrafficFrame::Direction direction() const { return static_cast<TrafficFrame::Direction>(frameDirection); }

private:
    // How an address is kept: not at all, as a number, or as text at the
    // end of the packed bytes.
    enum AddressKind : quint8 { NoAddress, Ipv4Address, TextAddress };

    static AddressKind kindOf(const QHostAddress &address);
    void appendAddressText(const QHostAddress &address, AddressKind kind);
    QHostAddress addressAt(AddressKind kind, quint32 ipv4, int *offset) const;

    quint64 frameSequence = 0;
    qint64 frameTimeMs = 0;
    QString portName;  // shared with the port's own name
    QByteArray packed; // the frame's bytes, its exchanges, then addresses kept as text
    int byteCount = 0;
    quint32 localIpv4 = 0;
    quint32 peerIpv4 = 0;
    quint16 localPort = 0;
    quint16 peerPort = 0;
    quint16 exchangeCount = 0;
    quint8 frameDirection = TrafficFrame::Sent;
    quint8 frameTransport = TrafficFrame::SerialModbus;
    quint8 frameDrop = TrafficExchange::NotDropped;
    AddressKind localKind = NoAddress;
    AddressKind peerKind = NoAddress;
};

Q_DECLARE_TYPEINFO(PackedTrafficFrame, Q_MOVABLE_TYPE);
