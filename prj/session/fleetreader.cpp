/*
 * Reads the same choice of blocks from many modules, with the pacer deciding when each one begins.
 * startModule() gives each module its own channel and reader; success or failure is passed on as a
 * signal, after which moduleDone() frees the place for the next.
 */
#include "fleetreader.h"

#include "prj/session/modulereader.h"

FleetReader::FleetReader(ResultRouter *router, const ModuleChannel::Timing &timing, int parallel,
                         QObject *parent)
    : QObject(parent), router(router), timing(timing), pacer(parallel)
{
    connect(&pacer, &FleetPacer::startModule, this, &FleetReader::startModule);
    connect(&pacer, &FleetPacer::finished, this, &FleetReader::finished);
}

void FleetReader::read(const QVector<ModuleConfig::Device> &devices, const QVector<ConfigBlock> &wantedBlocks)
{
    modules = devices;
    blocks = wantedBlocks;
    // Comes after the lists are stored, because the pacer emits startModule from within start()
    // and the slot reads both.
    pacer.start(modules.size());
}

int FleetReader::stop()
{
    return pacer.stop();
}

// One module's work: its channel and its reader, gone together when done.
void FleetReader::startModule(int index)
{
    const ModuleConfig::Device device = modules.at(index);
    auto *work = new QObject(this);
    auto *channel = new ModuleChannel(router, device.uid, timing, work);
    auto *reader = new ModuleReader(channel, work);
    connect(reader, &ModuleReader::finished, this, [this, work](const ModuleConfig &config) {
        emit moduleRead(config);
        // The work object is deleted later, not here: this runs inside a signal of the reader it
        // owns.
        pacer.moduleDone(work);
    });
    connect(reader, &ModuleReader::failed, this, [this, work, device](const ExchangeFailure &failure) {
        emit moduleFailed(device, failure);
        pacer.moduleDone(work);
    });
    reader->readBlocks(device, blocks);
}
