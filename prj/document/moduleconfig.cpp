/*
 * Fills in a module's identity from a device-information read and tracks which configuration
 * blocks and fields are present. A block is present while its optional record holds a value;
 * fields are tracked the other way round, by the paths recorded as left out. blocks() and
 * hasField() both build on hasBlock().
 */
#include "moduleconfig.h"

#include "comm/lib/modbus/uidwords.h"
#include "prj/modbus/moduletext.h"

ModuleConfig::Device ModuleConfig::deviceFrom(const DEV_COMM_DATA_A000 &information)
{
    // currentIp stays 0 here, since it comes from the Ethernet block.
    Device device;
    device.model = ModuleText::fromBytes(information.model, sizeof information.model);
    device.uid = uidWordsToString(information.uid0, information.uid1, information.uid2).toLower();
    device.mac = information.mac;
    device.interfaceMask = information.interfaceMask;
    return device;
}

bool ModuleConfig::hasBlock(ConfigBlock block) const
{
    switch (block) {
    case ConfigBlock::Uart:
        return uart.has_value();
    case ConfigBlock::Can:
        return can.has_value();
    case ConfigBlock::Ethernet:
        return eth.has_value();
    case ConfigBlock::Mqtt:
        return mqtt.has_value();
    }
    return false;
}

void ModuleConfig::addBlock(ConfigBlock block)
{
    switch (block) {
    case ConfigBlock::Uart:
        // value_or() hands back a record that is already there, so adding a block twice does not
        // reset its values.
        uart = uart.value_or(UART_CONF());
        break;
    case ConfigBlock::Can:
        can = can.value_or(CAN_CONF());
        break;
    case ConfigBlock::Ethernet:
        eth = eth.value_or(ETH_CONF());
        break;
    case ConfigBlock::Mqtt:
        mqtt = mqtt.value_or(MQTT_CONF());
        break;
    }
}

void ModuleConfig::removeBlock(ConfigBlock block)
{
    switch (block) {
    case ConfigBlock::Uart:
        uart.reset();
        break;
    case ConfigBlock::Can:
        can.reset();
        break;
    case ConfigBlock::Ethernet:
        eth.reset();
        break;
    case ConfigBlock::Mqtt:
        mqtt.reset();
        break;
    }
}

QVector<ConfigBlock> ModuleConfig::blocks() const
{
    QVector<ConfigBlock> present;
    for (ConfigBlock block : allConfigBlocks()) {
        if (hasBlock(block)) {
            present.append(block);
        }
    }
    return present;
}

bool ModuleConfig::hasField(ConfigBlock block, const QString &path) const
{
    // The block is asked first: an absent one has no fields, whatever leftOut holds.
    return hasBlock(block) && !leftOut.contains(path);
}

void ModuleConfig::leaveOut(const QString &path)
{
    leftOut.insert(path);
}
