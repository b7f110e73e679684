#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The configuration blocks a module can carry, in the order the window
// reads them: the serial port, CAN, Ethernet, and the MQTT client that
// comes with Ethernet.
enum class ConfigBlock { Uart, Can, Ethernet, Mqtt };

// The block's name in documents and field paths: "uart", "can", "eth", "mqtt".
QString configBlockName(ConfigBlock block);
// The block of that name; false when there is none.
bool configBlockFromName(const QString &name, ConfigBlock *block);
// Every block, in reading order.
QVector<ConfigBlock> allConfigBlocks();
// The blocks an interface mask announces, in reading order: bits 0-3 the
// serial port, bits 4-6 CAN, bit 7 Ethernet with its MQTT client.
QVector<ConfigBlock> announcedConfigBlocks(quint32 interfaceMask);
// The interfaces an interface mask announces, by name: "serial", "can", "ethernet".
QStringList interfaceNames(quint32 interfaceMask);
