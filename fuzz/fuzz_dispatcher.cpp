// Feeds arbitrary finished exchanges to the dispatcher: any direction, start
// address, count, error and value list (short ones included). Layout of an
// input: rw, start (2 bytes), count (2 bytes), err, then the read values,
// two bytes each, high byte first.
#include "fuzzsupport.h"
#include "resultreader.h"

#include <cstddef>
#include <cstdint>

namespace {

quint16 take16(const uint8_t *data)
{
    return static_cast<quint16>(data[0] << 8 | data[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    if (size < 6) {
        return 0;
    }
    static VirMbFunction function;
    static ResultReader reader(&function);

    MB_DATA record;
    record.rw = data[0] % 3;
    record.dataUnit = QModbusDataUnit(QModbusDataUnit::HoldingRegisters, take16(data + 1), take16(data + 3));
    record.err = static_cast<int8_t>(data[5]);
    for (size_t k = 6; k + 1 < size; k += 2) {
        record.readValues.append(take16(data + k));
    }
    function.slotMbOriRwFinishCb(record, QStringLiteral("0123456789abcdef01234567"));
    return 0;
}
