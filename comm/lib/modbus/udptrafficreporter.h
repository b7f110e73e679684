#pragma once

#include "comm/lib/modbus/trafficframe.h"
#include "comm/lib/modbus/udprequesttracker.h"

#include <QHash>
#include <QHostAddress>

// Tells the traffic tap about the UDP port's datagrams, and remembers which
// request datagram each answer belongs to. Only called while the tap is
// watched.
class UdpTrafficReporter
{
public:
    // One request datagram, broadcast through the socket bound to localAddress.
    void requestSent(const QByteArray &datagram, const UdpRequestTracker::Request &request,
                     const QHostAddress &localAddress);

    // One received datagram. frameDrop says why it was refused as a whole;
    // otherwise records are its pairs as decoded and accepted[k] whether
    // pair k answered a request still waiting.
    void datagramReceived(const QByteArray &datagram, TrafficExchange::Drop frameDrop,
                          const QVector<MB_DATA> &records, const QVector<bool> &accepted, const QString &uid,
                          const QHostAddress &localAddress, const QHostAddress &peerAddress,
                          quint16 peerPort);

    void forget();

    // A request datagram by the local address it went out from and what it
    // asked (uid in lower case). Looked up for every pair received while the
    // monitor is open, so it is built without any text.
    struct SentKey
    {
        QHostAddress localAddress;
        QString uid;
        int devId;
        int direction;
        int start;
        int count;
        bool operator==(const SentKey &other) const;
    };

private:
    quint64 requestOf(const MB_DATA &record, const QString &uid, const QHostAddress &localAddress) const;

    // The sequence number of the last request datagram with each key.
    QHash<SentKey, quint64> sentRequests;
};

uint qHash(const UdpTrafficReporter::SentKey &key, uint seed = 0);
