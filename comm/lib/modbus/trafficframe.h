#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QVector>

// One Modbus exchange as a frame on the line shows it: a serial RTU frame
// holds one, a request datagram one, a reply datagram one per pair.
struct TrafficExchange
{
    // Why a received frame (or one pair of it) was not taken as an answer.
    enum Drop {
        NotDropped,
        BadChecksum, // the CRC of a serial frame, the checksum of a datagram
        WrongLength, // too short, or lengths that point past the frame's end
        Late,        // answers an earlier request, not the one on the wire
        Unsolicited, // answers nothing we asked (or asked too long ago)
    };

    QString uid;         // the module's 24 hexadecimal digits; serial: the uid the request was made for
    int devId = -1;      // Modbus device address; -1 unknown
    int function = -1;   // function code as on the line (exceptions with the high bit); -1 unknown
    int start = -1;      // first register; -1 unknown
    int count = -1;      // registers; -1 unknown
    int exception = -1;  // exception code of an exception answer; -1 none
    quint64 answers = 0; // sequence number of the request this answers; 0: no request
    Drop drop = NotDropped;
};

// One frame sent or received by a transport, as the traffic monitor shows it.
// The bytes are those on the line, except that secrets inside them are
// already masked (and checksums recomputed over the masked bytes).
struct TrafficFrame
{
    enum Direction { Sent, Received };
    enum Transport {
        SerialModbus, // a Modbus RTU frame
        SerialSwitch, // the ASCII command that switches a module to Modbus RTU
        UdpDatagram,
    };

    quint64 sequence = 0; // unique per process, in the order frames were seen
    qint64 timeMs = 0;    // milliseconds since the epoch
    Direction direction = Sent;
    Transport transport = SerialModbus;
    QString portName; // serial port
    QHostAddress localAddress;
    quint16 localPort = 0;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    QByteArray bytes;
    // The frame as a whole was refused (checksum, length) before any pair
    // was looked at.
    TrafficExchange::Drop drop = TrafficExchange::NotDropped;
    QVector<TrafficExchange> exchanges;

    bool isUdp() const { return transport == UdpDatagram; }
};
