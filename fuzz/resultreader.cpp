/*
 * Folds values from each emitted result into a running checksum: the constructor subscribes to the
 * signal, and read() takes the struct type behind pData from the function code.
 */
#include "resultreader.h"

ResultReader::ResultReader(VirMbFunction *function)
{
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this,
            [this](int err, VirMbFunction::EFUNC func, void *pData, QString uid) {
                read(err, func, pData, uid);
            });
}

void ResultReader::read(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid)
{
    ++results;
    // Counted before the null check, so a result without data still adds its error code and uid
    // length.
    checksum += static_cast<quint64>(err) + static_cast<quint64>(uid.size());
    if (!pData) {
        return;
    }
    // Nothing but the function code tells what pData points to, so each cast must match its code.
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
        // Copying the struct reads all its fields, not only the strings summed below.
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
