// Any bytes as the uid and pairs of a reply datagram, behind the "YV" magic and
// with a checksum made to fit, all the way to the typed results: the decoder,
// then every record through the dispatcher as if the port had asked for it,
// each result read field by field. A datagram makes at most
// kMaxRecordsPerDatagram records of at most 125 values; the MQTT records the
// dispatcher keeps across inputs are capped too (scripts/fuzz fails an input
// that takes too long or too much memory).
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "fuzzsupport.h"
#include "resultreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<char> replyDatagram(const uint8_t *data, size_t size)
{
    const char *begin = reinterpret_cast<const char *>(data);
    QByteArray body = QByteArray("YV\0", 3) + QByteArray(begin, static_cast<int>(size));
    const int checksum = calcCheckSum(body, body.size());
    body.append(static_cast<char>((checksum >> 8) & 0xFF));
    body.append(static_cast<char>(checksum & 0xFF));
    return std::vector<char>(body.begin(), body.end());
}

void checkBounds(const QVector<MB_DATA> &records)
{
    if (records.size() > ModbusPortForUdpBroadcast::kMaxRecordsPerDatagram) {
        std::abort();
    }
    for (const MB_DATA &record : records) {
        if (record.dataUnit.valueCount() > ModbusPortForUdpBroadcast::kMaxReadCount ||
            record.readValues.size() > 127) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    static VirMbFunction function;
    static ResultReader reader(&function);
    // The bytes sit in a buffer of exactly their size: a read past the end is a finding.
    const std::vector<char> bytes = replyDatagram(data, size);
    const QByteArray datagram = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QString uid;
    const QVector<MB_DATA> records = ModbusPortForUdpBroadcast::decodeReply(datagram, &uid);
    checkBounds(records);
    for (const MB_DATA &record : records) {
        function.slotMbOriRwFinishCb(record, uid);
    }
    return 0;
}
