/*
 * Reads the wanted blocks of many modules, at most `parallel` at a time. read() fills the free
 * slots from the queue. Each module that ends, read or failed, passes through moduleDone(), which
 * starts the next one or, once the queue is empty and nothing runs, emits finished.
 */
#include "fleetreader.h"

#include "prj/config/modulereader.h"

FleetReader::FleetReader(ResultRouter *router, const ModuleChannel::Timing &timing, int parallel,
                         QObject *parent)
    : QObject(parent), router(router), timing(timing), parallel(qMax(1, parallel))
{
}

void FleetReader::read(const QVector<ModuleConfig::Device> &modules, const QVector<ConfigBlock> &wantedBlocks)
{
    queue = modules;
    blocks = wantedBlocks;
    if (queue.isEmpty()) {
        // Queued, so finished arrives only after read() has returned.
        QMetaObject::invokeMethod(this, &FleetReader::finished, Qt::QueuedConnection);
        return;
    }
    while (running < parallel && !queue.isEmpty()) {
        startNext();
    }
}

// Modules in progress carry on, and the last of them still brings finished.
int FleetReader::stop()
{
    const int notStarted = queue.size();
    queue.clear();
    return notStarted;
}

// One module's work: its channel and its reader, gone together when done.
void FleetReader::startNext()
{
    const ModuleConfig::Device device = queue.takeFirst();
    auto *work = new QObject(this);
    auto *channel = new ModuleChannel(router, device.uid, timing, work);
    auto *reader = new ModuleReader(channel, work);
    connect(reader, &ModuleReader::finished, this, [this, work](const ModuleConfig &config) {
        emit moduleRead(config);
        moduleDone(work);
    });
    connect(reader, &ModuleReader::failed, this, [this, work, device](const ExchangeFailure &failure) {
        emit moduleFailed(device, failure);
        moduleDone(work);
    });
    // Counted before the reading starts, so moduleDone() always finds its module in the count.
    ++running;
    reader->readBlocks(device, blocks);
}

void FleetReader::moduleDone(QObject *work)
{
    // Deferred, because this runs inside a signal of the reader that work owns.
    work->deleteLater();
    --running;
    if (!queue.isEmpty()) {
        startNext();
    } else if (running == 0) {
        emit finished();
    }
}
