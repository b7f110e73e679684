/*
 * Copies values between a cache entry and a document whose blocks are optional. The interface mask
 * decides which blocks a document has, the entry's blocksRead narrows them to those read, and
 * storing a document back marks its blocks as read.
 */
#include "cachedconfig.h"

ModuleConfig cachedConfig(const DEV_CONF_DATA &entry)
{
    ModuleConfig config;
    config.device = ModuleConfig::deviceFrom(entry.devInfo);
    // Documents and the history name modules in lower case, as modsim and
    // the command line do.
    config.device.uid = entry.mcuUid.toLower();
    config.device.currentIp = entry.eth.curIpAddr;
    for (ConfigBlock block : announcedConfigBlocks(entry.devInfo.interfaceMask)) {
        config.addBlock(block);
    }
    // A block is present here only if the mask announced it. Assigning without this test would
    // create a block the module does not have.
    if (config.uart) {
        config.uart = entry.uart;
    }
    if (config.can) {
        config.can = entry.can;
    }
    if (config.eth) {
        config.eth = entry.eth;
    }
    if (config.mqtt) {
        config.mqtt = entry.mqtt;
    }
    return config;
}

ModuleConfig readConfig(const DEV_CONF_DATA &entry)
{
    ModuleConfig config = cachedConfig(entry);
    for (ConfigBlock block : config.blocks()) {
        if (!entry.blocksRead.contains(block)) {
            config.removeBlock(block);
        }
    }
    return config;
}

void storeInCache(const ModuleConfig &config, DEV_CONF_DATA *entry)
{
    // An absent block falls back to the entry's own value, so a document with only CAN leaves
    // uart, eth and mqtt unchanged.
    entry->uart = config.uart.value_or(entry->uart);
    entry->can = config.can.value_or(entry->can);
    entry->eth = config.eth.value_or(entry->eth);
    entry->mqtt = config.mqtt.value_or(entry->mqtt);
    // From here on readConfig includes these blocks too, even if no read of them was answered
    // before.
    for (ConfigBlock block : config.blocks()) {
        entry->markRead(block);
    }
}
