/*
 * Turns the UDP port's datagrams into TrafficFrame records and hands them to TrafficTap::publish.
 * For a sent request, the number publish returns is kept in sentRequests under the local address
 * and what the request asked. When a datagram comes in, each accepted pair is looked up by the
 * same key, so its exchange can name the request frame it answers. A request must be reported
 * before its answer, or the lookup yields 0. Forgetting empties the map and cuts later answers off
 * from earlier requests.
 */
#include "udptrafficreporter.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/traffictap.h"

namespace {

const char kAllModules[] = "ffffffffffffffffffffffff";

int requestFunction(int direction)
{
    return direction == UdpRequestTracker::Read ? FcReadHolding : FcWriteMultiple;
}

// An exception answer keeps the request's function code with the high bit
// set; the port reports it by its error number only.
int answerFunction(const MB_DATA &record)
{
    const int function = requestFunction(record.rw);
    const bool exception = record.err == ModbusPortForUdpBroadcast::kReadExceptionErr ||
                           record.err == ModbusPortForUdpBroadcast::kWriteExceptionErr;
    // A refused read turns 0x03 into 0x83 and a refused write 0x10 into 0x90, the values of
    // FcReadException and FcWriteMultipleException. With other error numbers the plain code stays.
    return exception ? function | 0x80 : function;
}

} // namespace

void UdpTrafficReporter::requestSent(const QByteArray &datagram, const UdpRequestTracker::Request &request,
                                     const QHostAddress &localAddress)
{
    TrafficFrame frame;
    frame.direction = TrafficFrame::Sent;
    frame.transport = TrafficFrame::UdpDatagram;
    frame.localAddress = localAddress;
    frame.localPort = ModbusPortForUdpBroadcast::kLocalPort;
    frame.peerAddress = QHostAddress::Broadcast;
    frame.peerPort = ModbusPortForUdpBroadcast::kModulePort;
    frame.bytes = datagram;
    TrafficExchange exchange;
    exchange.uid = request.uid;
    exchange.devId = request.devId;
    exchange.function = requestFunction(request.direction);
    exchange.start = request.start;
    exchange.count = request.count;
    frame.exchanges.append(exchange);
    // Bounded like the tracker: what is older than its capacity can no
    // longer be answered anyway.
    if (sentRequests.size() >= UdpRequestTracker::kMaxOutstandingRequests) {
        sentRequests.clear();
    }
    // The same question asked again through the same address replaces the earlier number, so an
    // answer is tied to the latest datagram. The uid is stored in lower case because SentKey
    // compares it case-sensitively.
    sentRequests.insert(SentKey{localAddress, request.uid.toLower(), request.devId, request.direction,
                                request.start, request.count},
                        TrafficTap::publish(frame));
}

void UdpTrafficReporter::datagramReceived(const QByteArray &datagram, TrafficExchange::Drop frameDrop,
                                          const QVector<MB_DATA> &records, const QVector<bool> &accepted,
                                          const QString &uid, const QHostAddress &localAddress,
                                          const QHostAddress &peerAddress, quint16 peerPort)
{
    TrafficFrame frame;
    frame.direction = TrafficFrame::Received;
    frame.transport = TrafficFrame::UdpDatagram;
    frame.localAddress = localAddress;
    frame.localPort = ModbusPortForUdpBroadcast::kLocalPort;
    frame.peerAddress = peerAddress;
    frame.peerPort = peerPort;
    frame.bytes = datagram;
    frame.drop = frameDrop;
    // A datagram that was not refused but gave no pairs would show neither an exchange nor a
    // reason, so it is marked here.
    if (frameDrop == TrafficExchange::NotDropped && records.isEmpty()) {
        frame.drop = TrafficExchange::WrongLength;
    }
    for (int k = 0; k < records.size(); ++k) {
        const MB_DATA &record = records.at(k);
        TrafficExchange exchange;
        exchange.uid = uid;
        exchange.devId = record.devId;
        exchange.function = answerFunction(record);
        exchange.start = record.dataUnit.startAddress();
        exchange.count = static_cast<int>(record.dataUnit.valueCount());
        // Past the end of accepted, value(k) gives false, so a pair without a verdict counts as
        // unsolicited.
        if (accepted.value(k)) {
            exchange.answers = requestOf(record, uid, localAddress);
        } else {
            exchange.drop = TrafficExchange::Unsolicited;
        }
        frame.exchanges.append(exchange);
    }
    TrafficTap::publish(frame);
}

void UdpTrafficReporter::forget()
{
    sentRequests.clear();
}

bool UdpTrafficReporter::SentKey::operator==(const SentKey &other) const
{
    return devId == other.devId && direction == other.direction && start == other.start &&
           count == other.count && uid == other.uid && localAddress == other.localAddress;
}

uint qHash(const UdpTrafficReporter::SentKey &key, uint seed)
{
    // Direction 1, start 16 and count 2 contribute 0x100000, 0x100 and 0x2. Counts from 16 up
    // overlap the bits of start, which can make two keys share a hash; operator== still tells them
    // apart.
    return qHash(key.uid, seed) ^ qHash(key.localAddress, seed) ^
           qHash((key.devId << 24) ^ (key.direction << 20) ^ (key.start << 4) ^ key.count, seed);
}

// A module answers a request made by its own uid or a search, the copy that
// went out through the interface the answer came in on.
quint64 UdpTrafficReporter::requestOf(const MB_DATA &record, const QString &uid,
                                      const QHostAddress &localAddress) const
{
    const int count = static_cast<int>(record.dataUnit.valueCount());
    const int start = record.dataUnit.startAddress();
    const quint64 own =
        sentRequests.value(SentKey{localAddress, uid.toLower(), record.devId, record.rw, start, count});
    // A missing key gives 0, so 0 means no match and the search uid is tried next. That lookup may
    // return 0 as well.
    if (own != 0) {
        return own;
    }
    return sentRequests.value(
        SentKey{localAddress, QLatin1String(kAllModules), record.devId, record.rw, start, count});
}
