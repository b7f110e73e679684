#include "modulereader.h"

#include "prj/session/blockrequests.h"

ModuleReader::ModuleReader(ModuleChannel *channel, QObject *parent) : QObject(parent), channel(channel) {}

void ModuleReader::readModule()
{
    config = ModuleConfig();
    pending.clear();
    channel->request(
        BlockRequests::deviceInformation(), this,
        [this](const QVector<DeviceResult> &results) { deviceInformationRead(results); },
        [this](const ExchangeFailure &failure) { emit failed(failure); });
}

void ModuleReader::deviceInformationRead(const QVector<DeviceResult> &results)
{
    const ModuleConfig::Device device = ModuleConfig::deviceFrom(results.constFirst().information);
    channel->setUid(device.uid);
    readBlocks(device, announcedConfigBlocks(device.interfaceMask));
}

void ModuleReader::readBlocks(const ModuleConfig::Device &device, const QVector<ConfigBlock> &blocks)
{
    config = ModuleConfig();
    config.device = device;
    pending.clear();
    const QVector<ConfigBlock> announced = announcedConfigBlocks(device.interfaceMask);
    // Always in reading order: the MQTT texts are decoded by the server type
    // of the first MQTT block, and the window reads in this order too.
    for (ConfigBlock block : announced) {
        if (blocks.contains(block)) {
            pending.append(block);
        }
    }
    // From the event loop, so a caller always hears of the end after this returns.
    QMetaObject::invokeMethod(this, &ModuleReader::readNext, Qt::QueuedConnection);
}

void ModuleReader::readNext()
{
    if (pending.isEmpty()) {
        emit finished(config);
        return;
    }
    const ConfigBlock block = pending.takeFirst();
    channel->request(
        BlockRequests::read(block), this,
        [this, block](const QVector<DeviceResult> &results) {
            results.constFirst().storeIn(block, &config);
            readNext();
        },
        [this](const ExchangeFailure &failure) { emit failed(failure); });
}
