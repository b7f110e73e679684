/*
 * Flattens a TrafficFrame into one byte array plus a few plain fields, and rebuilds it from them.
 * The constructor appends the frame's bytes, then a fixed-size record and uid text for each kept
 * exchange, then the addresses that need text; unpacked() walks the same sequence with one running
 * offset. No positions are stored, so any change to what is written, or in what order, must be
 * made in both places. Numbers are copied as they lie in memory, which makes the packed bytes a
 * form for this process and not a file format.
 */
#include "packedtrafficframe.h"

#include <cstring>

namespace {

// One exchange as it lies in the packed bytes, followed by uidBytes of its
// uid (UTF-8), or by nothing when it has the uid of the exchange before it
// (the pairs of one datagram all do).
const quint16 kSameUid = 0xFFFF;

// Copied in and out with memcpy, so the fields must stay plain numbers. They add up to 8 + 5 * 4 +
// 2 + 1 + 1 = 32 bytes, and spare fills the last one, which leaves no padding inside the record.
struct ExchangeRecord
{
    quint64 answers;
    qint32 devId;
    qint32 function;
    qint32 start;
    qint32 count;
    qint32 exception;
    quint16 uidBytes;
    quint8 drop;
    quint8 spare;
};

// The length prefix has two bytes, so longer text is cut at 65535 bytes to keep prefix and content
// in step.
void appendSized(QByteArray *packed, const QByteArray &text)
{
    const quint16 size = static_cast<quint16>(qMin(text.size(), 0xFFFF));
    packed->append(reinterpret_cast<const char *>(&size), sizeof size);
    packed->append(text.constData(), size);
}

// Moves *offset past prefix and text, so that the next item can be read from there: a text of 5
// bytes moves it by 7.
QByteArray sizedAt(const QByteArray &packed, int *offset)
{
    quint16 size = 0;
    std::memcpy(&size, packed.constData() + *offset, sizeof size);
    *offset += sizeof size;
    const QByteArray text = packed.mid(*offset, size);
    *offset += size;
    return text;
}

} // namespace

// Exchanges beyond 65535 are left out, because the count is kept in 16 bits; both loops run to
// exchangeCount, not to the size of the frame's list.
PackedTrafficFrame::PackedTrafficFrame(const TrafficFrame &frame)
    : frameSequence(frame.sequence), frameTimeMs(frame.timeMs), portName(frame.portName),
      byteCount(frame.bytes.size()), localPort(frame.localPort), peerPort(frame.peerPort),
      exchangeCount(static_cast<quint16>(qMin(frame.exchanges.size(), 0xFFFF))),
      frameDirection(static_cast<quint8>(frame.direction)),
      frameTransport(static_cast<quint8>(frame.transport)), frameDrop(static_cast<quint8>(frame.drop)),
      localKind(kindOf(frame.localAddress)), peerKind(kindOf(frame.peerAddress))
{
    // The 0 is only a filler. Whether the number counts is decided by the kind, since 0 is also a
    // valid IPv4 value.
    localIpv4 = localKind == Ipv4Address ? frame.localAddress.toIPv4Address() : 0;
    peerIpv4 = peerKind == Ipv4Address ? frame.peerAddress.toIPv4Address() : 0;
    packed.reserve(byteCount + exchangeCount * static_cast<int>(sizeof(ExchangeRecord)) + 24);
    packed.append(frame.bytes);
    for (int k = 0; k < exchangeCount; ++k) {
        const TrafficExchange &exchange = frame.exchanges.at(k);
        // The first exchange never counts as a repeat, so its record always carries its own uid,
        // even an empty one.
        const bool sameUid = k > 0 && exchange.uid == frame.exchanges.at(k - 1).uid;
        // Cut one byte short of the marker value, so that a real length can never be read as "same
        // uid".
        const QByteArray uid = sameUid ? QByteArray() : exchange.uid.toUtf8().left(kSameUid - 1);
        ExchangeRecord record{};
        record.answers = exchange.answers;
        record.devId = exchange.devId;
        record.function = exchange.function;
        record.start = exchange.start;
        record.count = exchange.count;
        record.exception = exchange.exception;
        record.drop = static_cast<quint8>(exchange.drop);
        // Three exchanges with one uid of 24 digits store 24, 0xFFFF and 0xFFFF here, and take 3 *
        // 32 + 24 = 120 bytes.
        record.uidBytes = sameUid ? kSameUid : static_cast<quint16>(uid.size());
        packed.append(reinterpret_cast<const char *>(&record), sizeof record);
        packed.append(uid);
    }
    appendAddressText(frame.localAddress, localKind);
    appendAddressText(frame.peerAddress, peerKind);
    packed.squeeze();
}

TrafficFrame PackedTrafficFrame::unpacked() const
{
    TrafficFrame frame;
    frame.sequence = frameSequence;
    frame.timeMs = frameTimeMs;
    frame.direction = static_cast<TrafficFrame::Direction>(frameDirection);
    frame.transport = static_cast<TrafficFrame::Transport>(frameTransport);
    frame.drop = static_cast<TrafficExchange::Drop>(frameDrop);
    frame.portName = portName;
    frame.localPort = localPort;
    frame.peerPort = peerPort;
    frame.bytes = packed.left(byteCount);
    int offset = byteCount;
    frame.exchanges.reserve(exchangeCount);
    for (int k = 0; k < exchangeCount; ++k) {
        ExchangeRecord record;
        // Frame bytes and uids have any length, so a record can start at an unaligned position; it
        // is copied out instead of being read through a pointer.
        std::memcpy(&record, packed.constData() + offset, sizeof record);
        offset += sizeof record;
        TrafficExchange exchange;
        if (record.uidBytes == kSameUid) {
            // The exchange before this one has already been appended. The list is not empty here,
            // because the constructor never marks the first record.
            exchange.uid = frame.exchanges.constLast().uid;
        } else {
            exchange.uid = QString::fromUtf8(packed.constData() + offset, record.uidBytes);
            offset += record.uidBytes;
        }
        exchange.answers = record.answers;
        exchange.devId = record.devId;
        exchange.function = record.function;
        exchange.start = record.start;
        exchange.count = record.count;
        exchange.exception = record.exception;
        exchange.drop = static_cast<TrafficExchange::Drop>(record.drop);
        frame.exchanges.append(exchange);
    }
    // Local before peer, as they were appended: a text address moves the offset on to the next
    // one, the other kinds leave it alone.
    frame.localAddress = addressAt(localKind, localIpv4, &offset);
    frame.peerAddress = addressAt(peerKind, peerIpv4, &offset);
    return frame;
}

PackedTrafficFrame::AddressKind PackedTrafficFrame::kindOf(const QHostAddress &address)
{
    if (address.isNull()) {
        return NoAddress;
    }
    return address.protocol() == QAbstractSocket::IPv4Protocol ? Ipv4Address : TextAddress;
}

void PackedTrafficFrame::appendAddressText(const QHostAddress &address, AddressKind kind)
{
    if (kind == TextAddress) {
        appendSized(&packed, address.toString().toUtf8());
    }
}

QHostAddress PackedTrafficFrame::addressAt(AddressKind kind, quint32 ipv4, int *offset) const
{
    switch (kind) {
    case Ipv4Address:
        return QHostAddress(ipv4);
    case TextAddress:
        return QHostAddress(QString::fromUtf8(sizedAt(packed, offset)));
    case NoAddress:
        break;
    }
    return QHostAddress();
}
