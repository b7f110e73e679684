#pragma once

#include "prj/document/configblock.h"
#include "prj/document/moduleconfig.h"
#include "prj/modbus/virmbfunction.h"

#include <QString>

// One result of the device functions, with its record copied while the
// signal was being delivered (the pointer is valid only then).
struct DeviceResult
{
    int err = 0;
    VirMbFunction::EFUNC func = VirMbFunction::R_UART_CONF_V1;
    QString uid;
    UART_CONF uart;
    ETH_CONF eth;
    CAN_CONF can;
    MQTT_CONF mqtt;
    DEV_COMM_DATA_A000 information;
    quint16 commandWord = 0; // the word a command-register write carried

    static DeviceResult copy(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid);
    // Stores what a read of the block returned into the configuration.
    void storeIn(ConfigBlock block, ModuleConfig *config) const;
};
