// Any bytes as a reply datagram, through the very functions the port's
// receive path calls. The input is decoded twice: as it is (so the magic,
// length and checksum checks meet garbage) and with a checksum made to fit
// behind a "YV" header (so the pair decoder sees every length it can be fed).
// The bytes sit in a buffer of exactly their size: a read past the end is a
// finding.
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void checkRecords(const QVector<MB_DATA> &records)
{
    for (const MB_DATA &record : records) {
        const bool read = record.rw == 1;
        const bool validErr = record.err == 0 || record.err == (read ? 1 : 2) ||
                              record.err == ModbusPortForUdpBroadcast::kUnknownResponseErr;
        if ((record.rw != 0 && !read) || !validErr || !record.mcuUid.isEmpty() ||
            (!read && !record.readValues.isEmpty()) || (read && !record.dataUnit.values().isEmpty()) ||
            record.dataUnit.registerType() != QModbusDataUnit::Invalid) {
            std::abort();
        }
    }
}

void decodeExact(const std::vector<char> &bytes)
{
    const QByteArray datagram = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QString uid;
    checkRecords(ModbusPortForUdpBroadcast::decodeReply(datagram, &uid));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    const char *begin = reinterpret_cast<const char *>(data);
    decodeExact(std::vector<char>(begin, begin + size));

    QByteArray body = QByteArray("YV\0", 3) + QByteArray(begin, static_cast<int>(size));
    const int checksum = calcCheckSum(body, body.size());
    body.append(static_cast<char>((checksum >> 8) & 0xFF));
    body.append(static_cast<char>(checksum & 0xFF));
    decodeExact(std::vector<char>(body.begin(), body.end()));
    return 0;
}
