#pragma once

#include "prj/modbus/virmbfunction.h"

#include <QString>

// Everything the window knows about one module. A new entry holds zeros and
// empty texts, except the MQTT part, which starts at the record's defaults.
struct DEV_CONF_DATA
{
    QString mcuUid;
    DEV_COMM_DATA_A000 devInfo;
    UART_CONF uart;
    ETH_CONF eth;
    MQTT_CONF mqtt;
    CAN_CONF can;
};
