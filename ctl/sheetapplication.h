#pragma once

#include "prj/config/applyreport.h"
#include "prj/config/fleetapplier.h"
#include "prj/config/moduleapplier.h"
#include "prj/config/moduleconfig.h"
#include "prj/config/restoreplan.h"
#include "prj/config/sheetplan.h"
#include "prj/history/historystore.h"
#include "progressreporter.h"
#include "sheetreport.h"

#include <QMap>
#include <QString>
#include <QTimer>
#include <QVector>

class InterruptWatcher;
class SegmentScan;

// A checked sheet written into its modules, several at once: a progress
// line per module as it ends, its writes recorded in the history, and the
// report row by row. An interrupt (Ctrl-C, SIGTERM, a hang-up) starts no
// further module; those in progress finish and are recorded, the rest stay
// "not done". The history is written every quarter second, at once on an
// interrupt, and at the end.
class SheetApplication
{
public:
    SheetApplication(const SheetPlan &plan, const QMap<QString, ModuleConfig> &found);

    // Runs until every module has ended or the run was interrupted; the
    // watcher tells of interrupts, and one that came before starts nothing.
    void run(SegmentScan &scan, ModuleApplier::Restart restart, InterruptWatcher &watcher);
    const SheetReport &report() const { return sheetReport; }

private:
    void applied(const ModuleConfig &before, const RestorePlan &plan, const ApplyReport &report);
    void refused(const ModuleConfig::Device &device, const QVector<ConfigProblem> &problems);
    void unread(const ModuleConfig::Device &device, const ExchangeFailure &failure);
    void tell(const ModuleConfig::Device &device, SheetReport::Result result, const QString &detail);
    void interrupt(FleetApplier &applier);
    void recordHistory();

    QVector<FleetApplier::Job> jobs;
    SheetReport sheetReport;
    ProgressReporter progress;
    HistoryStore history;
    // Written a batch at a time: a transaction per module would cost more
    // than the module's own exchanges on a large segment.
    QVector<HistoryEntry> historyToWrite;
    QTimer historyTimer;
    bool historyFailed = false;
    bool interrupted = false;
};
