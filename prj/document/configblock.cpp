/*
 * Translates between blocks, their names and the interface mask a module reports. One table serves
 * both name lookups and the list of all blocks, while the two mask functions test the bits
 * themselves.
 */
#include "configblock.h"

#include "prj/modbus/moduleregisters.h"

namespace {

// The order here is the order allConfigBlocks() returns, and a block missing here has no name and
// is absent from that list.
const struct
{
    ConfigBlock block;
    const char *name;
} kBlockNames[] = {{ConfigBlock::Uart, "uart"},
                   {ConfigBlock::Can, "can"},
                   {ConfigBlock::Ethernet, "eth"},
                   {ConfigBlock::Mqtt, "mqtt"}};

} // namespace

QString configBlockName(ConfigBlock block)
{
    for (const auto &entry : kBlockNames) {
        if (entry.block == block) {
            return QLatin1String(entry.name);
        }
    }
    return QString();
}

bool configBlockFromName(const QString &name, ConfigBlock *block)
{
    for (const auto &entry : kBlockNames) {
        // Matches case exactly; when nothing matches, the output is left untouched.
        if (name == QLatin1String(entry.name)) {
            *block = entry.block;
            return true;
        }
    }
    return false;
}

QVector<ConfigBlock> allConfigBlocks()
{
    QVector<ConfigBlock> blocks;
    for (const auto &entry : kBlockNames) {
        blocks.append(entry.block);
    }
    return blocks;
}

// With bits 0 and 7 set (0x81) this gives uart, eth and mqtt. The fixed order of the tests sets
// the order of the result.
QVector<ConfigBlock> announcedConfigBlocks(quint32 interfaceMask)
{
    QVector<ConfigBlock> blocks;
    if (interfaceMask & DEV_COMM_DATA_A000::kSerialInterfaceBits) {
        blocks.append(ConfigBlock::Uart);
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kCanInterfaceBits) {
        blocks.append(ConfigBlock::Can);
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kEthernetInterfaceBit) {
        blocks.append(ConfigBlock::Ethernet);
        blocks.append(ConfigBlock::Mqtt);
    }
    return blocks;
}

// The same mask 0x81 gives only "serial" and "ethernet" here, as MQTT is not an interface of its
// own.
QStringList interfaceNames(quint32 interfaceMask)
{
    QStringList names;
    if (interfaceMask & DEV_COMM_DATA_A000::kSerialInterfaceBits) {
        names << QStringLiteral("serial");
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kCanInterfaceBits) {
        names << QStringLiteral("can");
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kEthernetInterfaceBit) {
        names << QStringLiteral("ethernet");
    }
    return names;
}
