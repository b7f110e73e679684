#pragma once

#include "commandparser.h"
#include "prj/config/exchangefailure.h"
#include "prj/config/fleetpacer.h"
#include "prj/config/modulechannel.h"
#include "prj/config/moduleconfig.h"
#include "prj/config/modulelink.h"
#include "prj/config/modulesearch.h"
#include "targetoptions.h"

#include <QCommandLineOption>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class FleetApplier;

// What search and backup share: the Ethernet segment searched for a fixed
// wait (as often as asked, merged by uid), then the modules found read in
// parallel, each module's requests one after another.
class SegmentScan
{
public:
    SegmentScan();
    ~SegmentScan();

    // --wait, --rounds, --parallel, --timeout, --retries.
    void addOptionsTo(CommandParser &command);
    // Returns -1 to go on, or the exit code of the usage error it told;
    // more positional arguments than the command takes are such an error.
    int readOptions(const CommandParser &command, int positionalCount = 0);
    // The request time-out and attempts of a command that has no options of the scan's own.
    void useTiming(const ModuleChannel::Timing &timing) { requestTiming = timing; }

    // Opens the UDP port: ExitDone, or ExitPortUnavailable told on standard error.
    int open(const QString &command);
    // The modules that answered; those without an identity (the all-ones
    // uid, no one can address them alone) and the uids that answered none
    // of their reads are only counted in notes.
    QVector<ModuleConfig::Device> search();

    using Read = std::function<void(const ModuleConfig &config)>;
    using Failed = std::function<void(const ModuleConfig::Device &device, const ExchangeFailure &failure)>;
    void readAll(const QVector<ModuleConfig::Device> &modules, const QVector<ConfigBlock> &blocks,
                 Read onRead, Failed onFailed);
    // An applier over the segment, as many modules at once as --parallel allows.
    std::unique_ptr<FleetApplier> applier() const;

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

    int waitMs = ModuleSearch::kWaitMs;
    int roundCount = 1;
    int parallelReads = FleetPacer::kModulesAtOnce;
    TargetOptions timingOptions;
    ModuleChannel::Timing requestTiming;
    ModuleLink link;
};
