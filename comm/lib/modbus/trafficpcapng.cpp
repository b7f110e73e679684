/*
 * Turns UDP traffic frames into the bytes of a pcapng capture. A frame holds only the datagram's
 * payload, so ipv4Packet() makes up IPv4 and UDP headers with matching checksums, and
 * packetBlock() wraps the result with its time stamp. The output of fileHeader() must come first
 * in the file, because each packet block refers to the interface described there. Nothing is kept
 * between calls, so blocks can simply be appended one after another.
 */
#include "trafficpcapng.h"

namespace {

// Reads the same in either byte order, so a reader can recognise the block before the magic below
// tells it which order the section uses.
const quint32 kSectionHeaderType = 0x0A0D0D0A;
const quint32 kByteOrderMagic = 0x1A2B3C4D;
const quint32 kInterfaceDescriptionType = 1;
const quint32 kEnhancedPacketType = 6;
const quint16 kLinkTypeIpv4 = 228; // raw IPv4, no link-layer header
// Version 4 in the high half, 5 words of 32 bits in the low half; 5 * 4 must equal
// kIpv4HeaderSize.
const quint8 kIpv4VersionAndHeaderWords = 0x45;
const int kIpv4HeaderSize = 20;
const int kUdpHeaderSize = 8;
const quint8 kTimeToLive = 64;
const quint8 kProtocolUdp = 17;
// Room for the largest datagram the port can send or accept.
const int kMaxPayload = 65535 - kIpv4HeaderSize - kUdpHeaderSize;

// pcapng is written in the byte order of its section; little endian here.
void appendLittle16(QByteArray *bytes, quint16 value)
{
    bytes->append(static_cast<char>(value & 0xFF));
    bytes->append(static_cast<char>(value >> 8));
}

// Low half first: 0x1A2B3C4D is written as 4D 3C 2B 1A.
void appendLittle32(QByteArray *bytes, quint32 value)
{
    appendLittle16(bytes, static_cast<quint16>(value & 0xFFFF));
    appendLittle16(bytes, static_cast<quint16>(value >> 16));
}

// Packet headers are in network byte order.
void appendBig16(QByteArray *bytes, quint16 value)
{
    bytes->append(static_cast<char>(value >> 8));
    bytes->append(static_cast<char>(value & 0xFF));
}

void appendBig32(QByteArray *bytes, quint32 value)
{
    appendBig16(bytes, static_cast<quint16>(value >> 16));
    appendBig16(bytes, static_cast<quint16>(value & 0xFFFF));
}

// A block: type, total length, body padded to 32 bits, total length again.
QByteArray block(quint32 type, QByteArray body)
{
    // The body is a copy, so padding it leaves the caller's array as it was.
    while (body.size() % 4 != 0) {
        body.append('\0');
    }
    // The 12 bytes are the type and the two length fields. The interface body of 8 bytes makes a
    // block of 20.
    const quint32 total = static_cast<quint32>(body.size() + 12);
    QByteArray bytes;
    appendLittle32(&bytes, type);
    appendLittle32(&bytes, total);
    bytes.append(body);
    appendLittle32(&bytes, total);
    return bytes;
}

// The Internet checksum: ones' complement of the ones' complement sum.
quint16 internetChecksum(const QByteArray &bytes, quint32 sum = 0)
{
    // The largest datagram has fewer than 32768 words, so even with all of them 0xFFFF the 32-bit
    // sum does not overflow and carries can wait until the end.
    for (int k = 0; k + 1 < bytes.size(); k += 2) {
        sum += static_cast<quint32>(static_cast<quint8>(bytes.at(k)) << 8 |
                                    static_cast<quint8>(bytes.at(k + 1)));
    }
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (bytes.size() % 2 != 0) {
        sum += static_cast<quint32>(static_cast<quint8>(bytes.back()) << 8);
    }
    // Folding can itself produce a carry, hence a loop: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<quint16>(~sum & 0xFFFF);
}

// Asks for the conversion, not the protocol, so an IPv6 address that maps an IPv4 one also passes;
// ipv4Packet() converts it the same way.
bool isIpv4(const QHostAddress &address)
{
    bool ok = false;
    address.toIPv4Address(&ok);
    return ok;
}

} // namespace

QByteArray TrafficPcapng::fileHeader()
{
    QByteArray section;
    appendLittle32(&section, kByteOrderMagic);
    appendLittle16(&section, 1);          // major version
    appendLittle16(&section, 0);          // minor version
    // All ones in both halves of the 64-bit length means unknown, so packets can be added without
    // coming back to change the header.
    appendLittle32(&section, 0xFFFFFFFF); // section length not given
    appendLittle32(&section, 0xFFFFFFFF);
    QByteArray interface;
    appendLittle16(&interface, kLinkTypeIpv4);
    appendLittle16(&interface, 0); // reserved
    appendLittle32(&interface, 0); // no snapshot limit
    return block(kSectionHeaderType, section) + block(kInterfaceDescriptionType, interface);
}

QByteArray TrafficPcapng::ipv4Packet(const TrafficFrame &frame)
{
    const bool sent = frame.direction == TrafficFrame::Sent;
    const quint32 source = (sent ? frame.localAddress : frame.peerAddress).toIPv4Address();
    const quint32 destination = (sent ? frame.peerAddress : frame.localAddress).toIPv4Address();
    const quint16 sourcePort = sent ? frame.localPort : frame.peerPort;
    const quint16 destinationPort = sent ? frame.peerPort : frame.localPort;
    // With the cut, the total length is at most 20 + 8 + 65507 = 65535, the most its 16-bit field
    // can hold.
    const QByteArray payload = frame.bytes.left(kMaxPayload);
    const auto udpLength = static_cast<quint16>(kUdpHeaderSize + payload.size());

    QByteArray ip;
    ip.append(static_cast<char>(kIpv4VersionAndHeaderWords));
    ip.append('\0'); // type of service
    appendBig16(&ip, static_cast<quint16>(kIpv4HeaderSize + udpLength));
    appendBig16(&ip, static_cast<quint16>(frame.sequence & 0xFFFF)); // identification
    appendBig16(&ip, 0);                                             // flags, fragment offset
    ip.append(static_cast<char>(kTimeToLive));
    ip.append(static_cast<char>(kProtocolUdp));
    appendBig16(&ip, 0); // header checksum, filled in below
    appendBig32(&ip, source);
    appendBig32(&ip, destination);
    // Must be computed while bytes 10 and 11 are still zero, as the checksum is defined over a
    // header with that field empty.
    const quint16 headerChecksum = internetChecksum(ip);
    ip[10] = static_cast<char>(headerChecksum >> 8);
    ip[11] = static_cast<char>(headerChecksum & 0xFF);

    QByteArray udp;
    appendBig16(&udp, sourcePort);
    appendBig16(&udp, destinationPort);
    appendBig16(&udp, udpLength);
    appendBig16(&udp, 0); // checksum, filled in below
    udp.append(payload);
    // Pseudo header: addresses, protocol and UDP length.
    const quint32 pseudoSum = (source >> 16) + (source & 0xFFFF) + (destination >> 16) +
                              (destination & 0xFFFF) + kProtocolUdp + udpLength;
    // The pseudo header is not part of the packet; it enters only as the starting value of the
    // sum.
    quint16 udpChecksum = internetChecksum(udp, pseudoSum);
    if (udpChecksum == 0) {
        udpChecksum = 0xFFFF; // zero would mean "no checksum"
    }
    udp[6] = static_cast<char>(udpChecksum >> 8);
    udp[7] = static_cast<char>(udpChecksum & 0xFF);
    return ip + udp;
}

QByteArray TrafficPcapng::packetBlock(const TrafficFrame &frame)
{
    // Serial frames and those with a missing or real IPv6 address give an empty array, which adds
    // nothing to the file.
    if (!frame.isUdp() || !isIpv4(frame.localAddress) || !isIpv4(frame.peerAddress)) {
        return QByteArray();
    }
    const QByteArray packet = ipv4Packet(frame);
    // Microseconds are the pcapng default, and the interface block names no other resolution. The
    // high half of the stamp is written before the low half.
    const quint64 micros = static_cast<quint64>(frame.timeMs) * 1000;
    QByteArray body;
    appendLittle32(&body, 0); // interface
    appendLittle32(&body, static_cast<quint32>(micros >> 32));
    appendLittle32(&body, static_cast<quint32>(micros & 0xFFFFFFFF));
    // Captured and original length are the same, and neither counts the padding that block() adds:
    // a payload of 21 bytes gives 49 here, while the body of 69 bytes grows to 72.
    appendLittle32(&body, static_cast<quint32>(packet.size()));
    appendLittle32(&body, static_cast<quint32>(packet.size()));
    body.append(packet);
    return block(kEnhancedPacketType, body);
}
