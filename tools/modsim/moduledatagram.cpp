/*
 * Checks incoming UDP requests and builds the replies as plain byte arrays, without sockets or
 * state. A datagram passes the tests for magic, length and checksum in that order, and only an
 * accepted one is split into id and PDU. Replies put the request PDU before the response PDU, and
 * both directions use the same checksum.
 */
#include "moduledatagram.h"

namespace ModuleDatagram {

namespace {
constexpr int kHeaderSize = 16; // magic (3), id (12), PDU length (1)
constexpr int kChecksumSize = 2;
} // namespace

// Adds the bytes up and folds each running sum into mix, which makes the order count: bytes 1, 2
// and 2, 1 both end with sum 0x5A38, but with mix 0x5A3F and 0x5A3E. The length is part of both
// start values.
quint16 checksum(const char *bytes, int len)
{
    quint32 sum = static_cast<quint32>(len) + 0x5A33u;
    quint32 mix = static_cast<quint32>(len) ^ 0x5A33u;
    for (int k = 0; k < len; ++k) {
        // Through quint8, since a signed char of 0x80 or more would be added as a negative number.
        sum += static_cast<quint8>(bytes[k]);
        mix ^= sum;
    }
    return static_cast<quint16>((sum + mix) & 0xFFFF);
}

// Fills *request only for Accepted; otherwise it stays untouched.
Verdict parse(const QByteArray &datagram, Request *request)
{
    if (datagram.size() < 3 || datagram.at(0) != 'Z' || datagram.at(1) != 'T' || datagram.at(2) != '\0') {
        return Verdict::Magic;
    }
    // Guards the read of the length byte at offset 15 (3 + 12).
    if (datagram.size() < kHeaderSize + kChecksumSize) {
        return Verdict::Length;
    }
    // Unsigned, so 0 to 255. A 6-byte PDU needs exactly 16 + 6 + 2 = 24 bytes; trailing bytes are
    // refused too.
    const int pduLength = static_cast<quint8>(datagram.at(15));
    if (datagram.size() != kHeaderSize + pduLength + kChecksumSize) {
        return Verdict::Length;
    }
    const int covered = kHeaderSize + pduLength;
    // High byte first, unlike the CRC of an RTU frame.
    const quint16 carried = static_cast<quint16>(static_cast<quint8>(datagram.at(covered)) << 8 |
                                                 static_cast<quint8>(datagram.at(covered + 1)));
    if (checksum(datagram.constData(), covered) != carried) {
        return Verdict::Checksum;
    }
    // A PDU without a function code cannot be executed.
    if (pduLength < 2) {
        return Verdict::Length;
    }
    request->uid = datagram.mid(3, kUidSize);
    request->pdu = datagram.mid(kHeaderSize, pduLength);
    return Verdict::Accepted;
}

// Checks neither magic nor checksum, so it also yields an id for a datagram that parse refuses.
QByteArray uidField(const QByteArray &datagram)
{
    return datagram.size() >= 3 + kUidSize ? datagram.mid(3, kUidSize) : QByteArray();
}

// The id has no length field, so uid must be 12 bytes, and each PDU must fit its one-byte length.
// PDUs of 6 and 7 bytes give 3 + 12 + 1 + 6 + 1 + 7 + 2 = 32 bytes.
QByteArray buildReply(const QByteArray &uid, const QByteArray &requestPdu, const QByteArray &responsePdu,
                      bool spoilChecksum)
{
    QByteArray reply;
    reply.reserve(3 + kUidSize + 2 + requestPdu.size() + responsePdu.size() + kChecksumSize);
    reply.append("YV", 2);
    reply.append('\0');
    reply.append(uid);
    reply.append(static_cast<char>(requestPdu.size()));
    reply.append(requestPdu);
    reply.append(static_cast<char>(responsePdu.size()));
    reply.append(responsePdu);
    quint16 sum = checksum(reply.constData(), reply.size());
    if (spoilChecksum) {
        // One more than the right sum never equals it, even when 0xFFFF wraps to 0.
        sum = static_cast<quint16>(sum + 1);
    }
    reply.append(static_cast<char>(sum >> 8));
    reply.append(static_cast<char>(sum & 0xFF));
    return reply;
}

const char *reason(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Magic:
        return "magic";
    case Verdict::Length:
        return "length";
    case Verdict::Checksum:
        return "checksum";
    case Verdict::Accepted:
        break;
    }
    // Accepted has no reason, so it ends here with an empty text.
    return "";
}

} // namespace ModuleDatagram
