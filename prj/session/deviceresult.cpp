/*
 * Turns the untyped pointer that comes with a device function's result into a value that can be
 * kept. copy() lets the function code decide which record type the pointer is cast to and fills
 * that member alone; storeIn() later copies one block's record into a configuration. Records that
 * were not filled keep their defaults.
 */
#include "deviceresult.h"

DeviceResult DeviceResult::copy(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid)
{
    DeviceResult result;
    result.err = err;
    result.func = func;
    result.uid = uid;
    // Without data the result still carries err, func and uid, enough to match it to its request.
    if (!pData) {
        return result;
    }
    switch (func) {
    case VirMbFunction::R_UART_CONF_V1:
        result.uart = *static_cast<const UART_CONF *>(pData);
        break;
    case VirMbFunction::R_ETH_CONF_V1:
        result.eth = *static_cast<const ETH_CONF *>(pData);
        break;
    case VirMbFunction::R_CAN_CONF_V1:
        result.can = *static_cast<const CAN_CONF *>(pData);
        break;
    case VirMbFunction::R_MQTT_CONF_V1:
        result.mqtt = *static_cast<const MQTT_CONF *>(pData);
        break;
    case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
        result.information = *static_cast<const DEV_COMM_DATA_A000 *>(pData);
        break;
    case VirMbFunction::W_DEV_CMD_V1: {
        const MB_DATA *exchange = static_cast<const MB_DATA *>(pData);
        // An empty data unit gives 0, which ExpectedResults::positionOf treats as no word and
        // matches by function alone.
        result.commandWord = exchange->dataUnit.values().isEmpty() ? 0 : exchange->dataUnit.value(0);
        break;
    }
    default:
        break;
    }
    return result;
}

void DeviceResult::storeIn(ConfigBlock block, ModuleConfig *config) const
{
    switch (block) {
    case ConfigBlock::Uart:
        config->uart = uart;
        break;
    case ConfigBlock::Can:
        config->can = can;
        break;
    case ConfigBlock::Ethernet:
        config->eth = eth;
        // The configuration holds the current address in the device part too, so both are set from
        // the same read.
        config->device.currentIp = eth.curIpAddr;
        break;
    case ConfigBlock::Mqtt:
        config->mqtt = mqtt;
        break;
    }
}
