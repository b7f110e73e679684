#include "trafficsecrets.h"

#include "comm/lib/modbus/virmodbusport.h"

namespace {

const int kRtuCrcSize = 2;
const int kDatagramChecksumSize = 2;
const int kDatagramHeaderSize = 15; // magic and uid
const QByteArray kRequestMagic("ZT\0", 3);
const QByteArray kReplyMagic("YV\0", 3);

quint8 byteAt(const QByteArray &bytes, int index)
{
    return static_cast<quint8>(bytes.at(index));
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    return static_cast<quint16>(byteAt(bytes, index) << 8 | byteAt(bytes, index + 1));
}

// Masks the secret registers among the values that start at valuesAt, the
// first of them being register `start`; nothing at or after `end` is
// touched. A start of -1 (not known) masks every value. True when anything
// was masked.
bool maskValues(QByteArray *bytes, int valuesAt, int end, int start)
{
    bool masked = false;
    for (int at = valuesAt, reg = start; at + 1 < end; at += 2) {
        if (start < 0 || TrafficSecrets::isSecretRegister(reg)) {
            (*bytes)[at] = TrafficSecrets::kMaskByte;
            (*bytes)[at + 1] = TrafficSecrets::kMaskByte;
            masked = true;
        }
        if (start >= 0) {
            ++reg;
        }
    }
    return masked;
}

// The values of a write request PDU (device address first) that starts at
// pduAt and ends before `end`.
bool maskWriteRequest(QByteArray *bytes, int pduAt, int end)
{
    if (pduAt + 4 > end) {
        return false;
    }
    const quint8 function = byteAt(*bytes, pduAt + 1);
    const int start = wordAt(*bytes, pduAt + 2);
    if (function == FcWriteSingle) {
        return maskValues(bytes, pduAt + 4, qMin(end, pduAt + 6), start);
    }
    if (function != FcWriteMultiple) {
        return false;
    }
    return maskValues(bytes, pduAt + 7, end, start);
}

// The values of a read answer PDU (device address first) at pduAt.
bool maskReadAnswer(QByteArray *bytes, int pduAt, int end, int requestStart)
{
    const int valuesAt = pduAt + 3;
    if (valuesAt > end || byteAt(*bytes, pduAt + 1) != FcReadHolding) {
        return false;
    }
    return maskValues(bytes, valuesAt, end, requestStart);
}

bool rtuCrcMatches(const QByteArray &frame)
{
    const int body = frame.size() - kRtuCrcSize;
    return frame.mid(body) == TrafficSecrets::rtuCrc(frame.left(body));
}

QByteArray withNewRtuCrc(QByteArray frame, bool crcWasRight)
{
    if (crcWasRight) {
        const int body = frame.size() - kRtuCrcSize;
        frame.replace(body, kRtuCrcSize, TrafficSecrets::rtuCrc(frame.left(body)));
    }
    return frame;
}

quint16 datagramChecksum(const QByteArray &datagram)
{
    return static_cast<quint16>(calcCheckSum(datagram, datagram.size() - kDatagramChecksumSize) & 0xFFFF);
}

// Walks the pairs as the port's decoder does; what lies after a pair whose
// lengths cannot be trusted is masked whole, since it cannot be told apart.
bool maskReplyPairs(QByteArray *datagram)
{
    const int end = datagram->size() - kDatagramChecksumSize;
    bool masked = false;
    int i = kDatagramHeaderSize;
    while (i + 2 < end) {
        const quint8 function = byteAt(*datagram, i + 2);
        if (function != FcReadHolding && function != FcWriteMultiple && function != FcWriteSingle) {
            ++i;
            continue;
        }
        const int j = i + 1 + byteAt(*datagram, i);
        const int next = j + 1 + (j < end ? byteAt(*datagram, j) : 0);
        if (i + 7 > end || j + 3 > end || next > end) {
            return maskValues(datagram, i, end, -1) || masked;
        }
        const int requestStart = wordAt(*datagram, i + 3);
        masked = maskWriteRequest(datagram, i + 1, j) || masked;
        if (function == FcReadHolding) {
            masked = maskReadAnswer(datagram, j + 1, next, requestStart) || masked;
        }
        i = next;
    }
    return masked;
}

} // namespace

bool TrafficSecrets::isSecretRegister(int address)
{
    return (address >= kPasswordFirst && address < kPasswordFirst + kTextRegisters) ||
           (address >= kDeviceSecretFirst && address < kDeviceSecretFirst + kTextRegisters);
}

QByteArray TrafficSecrets::maskedRequestFrame(const QByteArray &frame)
{
    if (frame.size() < 1 + kRtuCrcSize) {
        return frame;
    }
    const bool crcWasRight = rtuCrcMatches(frame);
    QByteArray masked = frame;
    if (!maskWriteRequest(&masked, 0, frame.size() - kRtuCrcSize)) {
        return frame;
    }
    return withNewRtuCrc(masked, crcWasRight);
}

QByteArray TrafficSecrets::maskedAnswerFrame(const QByteArray &frame, int requestStart)
{
    if (frame.size() < 1 + kRtuCrcSize) {
        return frame;
    }
    const bool crcWasRight = rtuCrcMatches(frame);
    QByteArray masked = frame;
    if (!maskReadAnswer(&masked, 0, frame.size() - kRtuCrcSize, requestStart)) {
        return frame;
    }
    return withNewRtuCrc(masked, crcWasRight);
}

QByteArray TrafficSecrets::maskedDatagram(const QByteArray &datagram)
{
    if (datagram.size() < kDatagramHeaderSize + kDatagramChecksumSize) {
        return datagram;
    }
    const bool checksumWasRight = datagramChecksum(datagram) == wordAt(datagram, datagram.size() - 2);
    QByteArray masked = datagram;
    bool changed = false;
    if (datagram.startsWith(kRequestMagic)) {
        // The PDU length byte, then the PDU from the device address on.
        changed = maskWriteRequest(&masked, kDatagramHeaderSize + 1, datagram.size() - kDatagramChecksumSize);
    } else if (datagram.startsWith(kReplyMagic)) {
        changed = maskReplyPairs(&masked);
    }
    if (!changed) {
        return datagram;
    }
    if (checksumWasRight) {
        const quint16 checksum = datagramChecksum(masked);
        masked[masked.size() - 2] = static_cast<char>(checksum >> 8);
        masked[masked.size() - 1] = static_cast<char>(checksum & 0xFF);
    }
    return masked;
}

QByteArray TrafficSecrets::rtuCrc(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
        }
    }
    QByteArray result;
    result.append(static_cast<char>(crc & 0xFF));
    result.append(static_cast<char>(crc >> 8));
    return result;
}
