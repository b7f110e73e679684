#pragma once

#include "prj/document/configblock.h"
#include "prj/modbus/moduleregisters.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

// One module's configuration as a document: who the module is, and the
// blocks its interfaces carry as the typed records of the register map.
//
// A configuration read from a file may leave fields out (the secrets, or
// whatever its author removed); applying it keeps the module's own values
// for those. The UART record holds the stop bits as a count (1 or 2), as a
// read decodes them.
class ModuleConfig
{
public:
    struct Device
    {
        QString model;
        QString uid; // 24 lowercase hexadecimal digits
        quint64 mac = 0;
        quint32 interfaceMask = 0;
        quint32 currentIp = 0; // the address the module uses now; from the Ethernet block
    };

    Device device;
    std::optional<UART_CONF> uart;
    std::optional<CAN_CONF> can;
    std::optional<ETH_CONF> eth;
    std::optional<MQTT_CONF> mqtt;

    // The identity a device-information read reports.
    static Device deviceFrom(const DEV_COMM_DATA_A000 &information);

    bool hasBlock(ConfigBlock block) const;
    // Adds the block with a zeroed record (MQTT: its defaults) unless it is there.
    void addBlock(ConfigBlock block);
    void removeBlock(ConfigBlock block);
    // The blocks present, in reading order.
    QVector<ConfigBlock> blocks() const;

    // A field ("mqtt.password") is present when its block is and it was not left out.
    bool hasField(ConfigBlock block, const QString &path) const;
    void leaveOut(const QString &path);
    const QSet<QString> &leftOutFields() const { return leftOut; }

private:
    QSet<QString> leftOut;
};
