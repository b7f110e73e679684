#pragma once

#include "prj/session/exchangefailure.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"
#include "prj/session/modulelink.h"
#include "scanoptions.h"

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
    explicit SegmentScan(const ScanSettings &settings = ScanSettings());
    ~SegmentScan();

    // The request time-out and attempts of a command that has no options of the scan's own.
    void useTiming(const ModuleChannel::Timing &timing) { settings.requestTiming = timing; }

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
    ScanSettings settings;
    ModuleLink link;
};
