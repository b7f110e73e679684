#pragma once

#include "commandparser.h"
#include "prj/session/fleetpacer.h"
#include "prj/session/modulechannel.h"
#include "prj/session/modulesearch.h"
#include "targetoptions.h"

#include <QCommandLineOption>

// How a segment scan searches and reads, as its options give it.
struct ScanSettings
{
    int waitMs = ModuleSearch::kWaitMs;
    int roundCount = 1;
    int parallelReads = FleetPacer::kModulesAtOnce;
    ModuleChannel::Timing requestTiming;
};

// The options of the commands that search the segment: --wait, --rounds,
// --parallel, --timeout, --retries.
class ScanOptions
{
public:
    void addTo(CommandParser &command);
    // Keeps the values given; false with the usage error.
    bool take(const CommandParser &command, QString *error);
    const ScanSettings &settings() const { return taken; }

private:
    QCommandLineOption wait{
        QStringLiteral("wait"),
        QStringLiteral("How long the search waits for answers, in ms (default %1, the window's wait).")
            .arg(ModuleSearch::kWaitMs),
        QStringLiteral("MS")};
    QCommandLineOption rounds{
        QStringLiteral("rounds"),
        QStringLiteral("How many times the search is sent, each with its wait; the answers "
                       "are merged by uid (default 1; more on lossy networks)."),
        QStringLiteral("N")};
    QCommandLineOption parallel{
        QStringLiteral("parallel"),
        QStringLiteral("How many modules are read (or applied) at the same time (default %1).")
            .arg(FleetPacer::kModulesAtOnce),
        QStringLiteral("N")};

    TargetOptions timingOptions;
    ScanSettings taken;
};
