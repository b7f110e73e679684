#include "segmentscan.h"

#include "errorreport.h"
#include "exitcode.h"
#include "modulesession.h"
#include "reportprinter.h"

#include "prj/config/fleetapplier.h"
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
    timingOptions.addTimingTo(command);
}

int SegmentScan::readOptions(const CommandParser &command, int positionalCount)
{
    const QStringList positional = command.parser().positionalArguments();
    if (positional.size() > positionalCount) {
        return command.usageError(
            QStringLiteral("unexpected argument %1").arg(positional.at(positionalCount)));
    }
    QString error;
    const bool valid = command.number(wait, 0, kMostWaitMs, &waitMs, &error) &&
                       command.number(rounds, 1, kMostRounds, &roundCount, &error) &&
                       command.number(parallel, 1, kMostParallel, &parallelReads, &error) &&
                       timingOptions.timing(command, segment(), &requestTiming, &error);
    return valid ? -1 : command.usageError(error);
}

int SegmentScan::open(const QString &command)
{
    QString reason;
    if (!ModuleSession::openLink(link, &reason)) {
        ErrorReport::error(command, ErrorReport::linkNotOpened(link, reason));
        return ExitPortUnavailable;
    }
    return ExitDone;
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
    if (moduleSearch.withoutIdentity() > 0) {
        ReportPrinter::notes({QStringLiteral("%1 module(s) answered without an identity (all-ones uid) and "
                                             "cannot be addressed alone")
                                  .arg(moduleSearch.withoutIdentity())});
    }
    if (moduleSearch.unconfirmed() > 0) {
        ReportPrinter::notes({QStringLiteral("%1 answer(s) to the search came from uids that then answered "
                                             "none of their reads: not listed as modules")
                                  .arg(moduleSearch.unconfirmed())});
    }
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

std::unique_ptr<FleetApplier> SegmentScan::applier() const
{
    return std::make_unique<FleetApplier>(link.router(), requestTiming, parallelReads);
}
