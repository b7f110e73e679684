/*
 * Opens one Ethernet link and runs the search and the parallel reads over it, turning work driven
 * by signals into calls that return when it is done. search() and readAll() each run a local event
 * loop until their worker reports finished, so open() must have returned ExitDone before either.
 * The link belongs to the scan and is closed with it.
 */
#include "segmentscan.h"

#include "errorreport.h"
#include "exitcode.h"
#include "modulesession.h"
#include "reportprinter.h"

#include "prj/session/fleetapplier.h"
#include "prj/session/fleetreader.h"
#include "prj/session/modulesearch.h"

#include <QEventLoop>

namespace {

// No uid is set, since the link serves the whole segment and not one module.
LinkTarget segment()
{
    LinkTarget target;
    target.transport = Transport::Ethernet;
    return target;
}

} // namespace

SegmentScan::SegmentScan(const ScanSettings &settings) : settings(settings), link(segment()) {}

SegmentScan::~SegmentScan()
{
    link.close();
}

int SegmentScan::open(const QString &command)
{
    LinkFailure failure;
    if (!ModuleSession::openLink(link, &failure)) {
        ErrorReport::error(command, ErrorReport::linkNotOpened(failure));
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
    // The wait applies to each round: 500 ms and 3 rounds make about 1500 ms of waiting.
    moduleSearch.start(settings.waitMs, settings.roundCount);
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
    FleetReader reader(link.router(), settings.requestTiming, settings.parallelReads);
    // The loop is the context object of these connections, so the callbacks are not called after
    // readAll() returns, and they may capture the caller's locals by reference.
    QObject::connect(&reader, &FleetReader::moduleRead, &loop, onRead);
    QObject::connect(&reader, &FleetReader::moduleFailed, &loop, onFailed);
    QObject::connect(&reader, &FleetReader::finished, &loop, &QEventLoop::quit);
    reader.read(modules, blocks);
    loop.exec();
}

std::unique_ptr<FleetApplier> SegmentScan::applier() const
{
    // The applier works through this scan's router, so it must be gone before the scan is.
    return std::make_unique<FleetApplier>(link.router(), settings.requestTiming, settings.parallelReads);
}
