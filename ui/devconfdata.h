#pragma once

#include "prj/document/configblock.h"
#include "prj/modbus/virmbfunction.h"

#include <QString>
#include <QVector>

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
    // The blocks the module has answered a read of (or a restore read back):
    // the others still hold the record's initial values, not the module's.
    QVector<ConfigBlock> blocksRead;

    void markRead(ConfigBlock block)
    {
        if (!blocksRead.contains(block)) {
            blocksRead.append(block);
        }
    }
};
