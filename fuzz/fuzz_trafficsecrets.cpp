// Any bytes as a serial frame (request and answer) and as a datagram,
// through the masking every traffic frame passes before a listener sees it.
// Masking may only turn bytes into the mask byte (and recompute a checksum
// that was right); it never changes a frame's length. The input also
// becomes a well-formed write of the credential registers, as a serial
// request and as a request datagram: none of its secret values may be left.
#include "comm/lib/modbus/trafficsecrets.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const int kDatagramHeaderSize = 15;

// Outside the last `trailer` bytes (the checksum) a byte is kept or masked.
void checkOnlyMasked(const QByteArray &before, const QByteArray &after, int trailer)
{
    if (after.size() != before.size()) {
        std::abort();
    }
    for (int k = 0; k < before.size() - trailer; ++k) {
        if (after.at(k) != before.at(k) && after.at(k) != TrafficSecrets::kMaskByte) {
            std::abort();
        }
    }
}

bool rtuCrcRight(const QByteArray &frame)
{
    return frame.size() >= 3 && frame.right(2) == TrafficSecrets::rtuCrc(frame.chopped(2));
}

bool datagramChecksumRight(const QByteArray &datagram)
{
    if (datagram.size() < 2) {
        return false;
    }
    const int checksum = calcCheckSum(datagram, datagram.size() - 2) & 0xFFFF;
    const int stored = static_cast<quint8>(datagram.at(datagram.size() - 2)) << 8 |
                       static_cast<quint8>(datagram.at(datagram.size() - 1));
    return checksum == stored;
}

// Any bytes: a buffer of exactly their size, so that a read past the end is
// a finding.
void maskAnyBytes(const uint8_t *data, size_t size)
{
    const std::vector<char> copy(data, data + size);
    const QByteArray bytes = QByteArray::fromRawData(copy.data(), static_cast<int>(copy.size()));
    const int requestStart = size > 1 ? (data[0] << 8 | data[1]) - 1 : -1;

    const QByteArray request = TrafficSecrets::maskedRequestFrame(bytes);
    checkOnlyMasked(bytes, request, 2);
    const QByteArray answer = TrafficSecrets::maskedAnswerFrame(bytes, requestStart);
    checkOnlyMasked(bytes, answer, 2);
    if (rtuCrcRight(bytes) && (!rtuCrcRight(request) || !rtuCrcRight(answer))) {
        std::abort();
    }
    const QByteArray datagram = TrafficSecrets::maskedDatagram(bytes);
    checkOnlyMasked(bytes, datagram, 2);
    if (datagramChecksumRight(bytes) && !datagramChecksumRight(datagram)) {
        std::abort();
    }
}

// The values written from `start` on, at valuesAt in `masked`: each one on a
// secret register reads as the mask.
void checkSecretsMasked(const QByteArray &masked, int valuesAt, int start, int count)
{
    for (int k = 0; k < count; ++k) {
        if (!TrafficSecrets::isSecretRegister(start + k)) {
            continue;
        }
        if (masked.at(valuesAt + 2 * k) != TrafficSecrets::kMaskByte ||
            masked.at(valuesAt + 2 * k + 1) != TrafficSecrets::kMaskByte) {
            std::abort();
        }
    }
}

// A write multiple registers PDU from the device address on: the first input
// byte picks the start inside or around the credential blocks, the rest are
// the values.
QByteArray writePdu(const uint8_t *data, size_t size, int *start, int *count)
{
    const int blockStart =
        size > 0 && (data[0] & 1) ? TrafficSecrets::kDeviceSecretFirst : TrafficSecrets::kPasswordFirst;
    *start = blockStart - 8 + (size > 0 ? data[0] % 80 : 0);
    *count = size > 1 ? static_cast<int>(qMin<size_t>((size - 1) / 2, 123)) : 0;
    QByteArray pdu;
    pdu.append(char(1));
    pdu.append(static_cast<char>(FcWriteMultiple));
    pdu.append(static_cast<char>(*start >> 8));
    pdu.append(static_cast<char>(*start & 0xFF));
    pdu.append(char(0));
    pdu.append(static_cast<char>(*count));
    pdu.append(static_cast<char>(2 * *count));
    pdu.append(reinterpret_cast<const char *>(data + 1), 2 * *count);
    return pdu;
}

void maskSecretWrite(const uint8_t *data, size_t size)
{
    int start = 0;
    int count = 0;
    const QByteArray pdu = writePdu(data, size, &start, &count);

    const QByteArray frame = pdu + TrafficSecrets::rtuCrc(pdu);
    const QByteArray maskedFrame = TrafficSecrets::maskedRequestFrame(frame);
    checkSecretsMasked(maskedFrame, 7, start, count);
    if (!rtuCrcRight(maskedFrame)) {
        std::abort();
    }

    QByteArray datagram = QByteArray("ZT\0", 3) + QByteArray(12, '\x11');
    datagram.append(static_cast<char>(pdu.size()));
    datagram.append(pdu);
    const int checksum = calcCheckSum(datagram, datagram.size());
    datagram.append(static_cast<char>((checksum >> 8) & 0xFF));
    datagram.append(static_cast<char>(checksum & 0xFF));
    const QByteArray maskedDatagram = TrafficSecrets::maskedDatagram(datagram);
    checkSecretsMasked(maskedDatagram, kDatagramHeaderSize + 1 + 7, start, count);
    if (!datagramChecksumRight(maskedDatagram)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    maskAnyBytes(data, size);
    maskSecretWrite(data, size);
    return 0;
}
