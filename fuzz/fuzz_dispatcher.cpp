// Feeds arbitrary finished exchanges to the dispatcher: any direction, start
// address, count, error and value list (short ones included). Layout of an
// input: rw, start (2 bytes), count (2 bytes), err, then the read values,
// two bytes each, high byte first.
#include "fuzzsupport.h"
#include "prj/modbus/virmbfunction.h"

#include <cstddef>
#include <cstdint>

namespace {

quint16 take16(const uint8_t *data)
{
    return static_cast<quint16>(data[0] << 8 | data[1]);
}

// Touches every field of a result the way a receiver copying it would.
class ResultReader : public QObject
{
public:
    quint64 checksum = 0;
    void read(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid)
    {
        checksum += static_cast<quint64>(err) + static_cast<quint64>(uid.size());
        if (!pData) {
            return;
        }
        switch (func) {
        case VirMbFunction::R_UART_CONF_V1:
            checksum += static_cast<UART_CONF *>(pData)->baud;
            break;
        case VirMbFunction::R_ETH_CONF_V1:
            checksum += static_cast<ETH_CONF *>(pData)->ipAddr;
            break;
        case VirMbFunction::R_CAN_CONF_V1:
            checksum += static_cast<CAN_CONF *>(pData)->baudKbps;
            break;
        case VirMbFunction::R_MQTT_CONF_V1: {
            const MQTT_CONF copy = *static_cast<MQTT_CONF *>(pData);
            checksum +=
                static_cast<quint64>(copy.pubTopic.size() + copy.serverAddr.size() + copy.password.size());
            break;
        }
        case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
            checksum += static_cast<DEV_COMM_DATA_A000 *>(pData)->mac;
            break;
        case VirMbFunction::W_DEV_CMD_V1:
            checksum += static_cast<MB_DATA *>(pData)->dataUnit.valueCount();
            break;
        default:
            break;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    if (size < 6) {
        return 0;
    }
    static VirMbFunction function;
    static ResultReader reader;
    static const bool connected = [] {
        QObject::connect(&function, &VirMbFunction::sigMbRwAnalysisFinish, &reader,
                         [](int err, VirMbFunction::EFUNC func, void *pData, QString uid) {
                             reader.read(err, func, pData, uid);
                         });
        return true;
    }();
    (void)connected;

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
