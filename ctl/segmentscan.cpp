#include "segmentscan.h"

#include "prj/config/fleetreader.h"
#include "prj/config/modulesearch.h"

#include <QEventLoop>

namespace {

const int kMostWaitMs = 600000;
const int kMostRounds = 100;
const int kMostParallel = 1024;

LinkTarget segment()
{
    LinkTarget target;
    target.transport = Transport::Ethernet;
    return target;
}

} // namespace

SegmentScan::SegmentScan() : link(segment()) {}

SegmentScan::~SegmentScan()
{
    link.close();
}

void SegmentScan::addOptionsTo(CommandParser &command)
{
    command.parser().addOptions({wait, rounds, parallel});
}

bool SegmentScan::readOptions(const CommandParser &command, QString *error)
{
    return command.number(wait, 0, kMostWaitMs, &waitMs, error) &&
           command.number(rounds, 1, kMostRounds, &roundCount, error) &&
           command.number(parallel, 1, kMostParallel, &parallelReads, error);
}

bool SegmentScan::open(QString *reason)
{
    QEventLoop loop;
    bool opened = false;
    QObject::connect(&link, &ModuleLink::opened, &loop, [&]() {
        opened = true;
        loop.quit();
    });
    QObject::connect(&link, &ModuleLink::openFailed, &loop, [&](const QString &why) {
        *reason = why;
        loop.quit();
    });
    link.open();
    loop.exec();
    return opened;
}

QVector<ModuleConfig::Device> SegmentScan::search()
{
    QEventLoop loop;
    ModuleSearch moduleSearch(link.ethernet());
    QVector<ModuleConfig::Device> found;
    QObject::connect(&moduleSearch, &ModuleSearch::finished, &loop,
                     [&](const QVector<ModuleConfig::Device> &modules) {
                         found = modules;
                         loop.quit();
                     });
    moduleSearch.start(waitMs, roundCount);
    loop.exec();
    unaddressable = moduleSearch.withoutIdentity();
    return found;
}

void SegmentScan::readAll(const QVector<ModuleConfig::Device> &modules, const QVector<ConfigBlock> &blocks,
                          Read onRead, Failed onFailed)
{
    QEventLoop loop;
    FleetReader reader(link.router(), requestTiming, parallelReads);
    QObject::connect(&reader, &FleetReader::moduleRead, &loop, onRead);
    QObject::connect(&reader, &FleetReader::moduleFailed, &loop, onFailed);
    QObject::connect(&reader, &FleetReader::finished, &loop, &QEventLoop::quit);
    reader.read(modules, blocks);
    loop.exec();
}
