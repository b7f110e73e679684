/*
 * Maps configuration blocks to short names and back through one table, and turns a module's
 * interface mask into blocks or interface names through three groups of bits.
 */
#include "configblock.h"

namespace {

const quint32 kSerialBits = 0x0F;
const quint32 kCanBits = 0x70;
const quint32 kEthernetBit = 0x80;

// Names are matched exactly, case included, and the row order is the order allConfigBlocks()
// returns. A block without a row here gets a null name.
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
        if (name == QLatin1String(entry.name)) {
            *block = entry.block;
            return true;
        }
    }
    // An unknown name leaves *block as it was.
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

// Several bits of one group still give one block: 0x91 gives Uart, Can, Ethernet and Mqtt, 0x30
// only Can, and 0 an empty list. Mqtt has no bit of its own and follows Ethernet.
QVector<ConfigBlock> announcedConfigBlocks(quint32 interfaceMask)
{
    QVector<ConfigBlock> blocks;
    if (interfaceMask & kSerialBits) {
        blocks.append(ConfigBlock::Uart);
    }
    if (interfaceMask & kCanBits) {
        blocks.append(ConfigBlock::Can);
    }
    if (interfaceMask & kEthernetBit) {
        blocks.append(ConfigBlock::Ethernet);
        blocks.append(ConfigBlock::Mqtt);
    }
    return blocks;
}

QStringList interfaceNames(quint32 interfaceMask)
{
    QStringList names;
    if (interfaceMask & kSerialBits) {
        names << QStringLiteral("serial");
    }
    if (interfaceMask & kCanBits) {
        names << QStringLiteral("can");
    }
    if (interfaceMask & kEthernetBit) {
        names << QStringLiteral("ethernet");
    }
    return names;
}
