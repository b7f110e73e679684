#pragma once

#include "prj/session/applyreport.h"
#include "prj/session/fleetapplier.h"
#include "prj/session/moduleapplier.h"
#include "prj/document/moduleconfig.h"
#include "prj/document/restoreplan.h"
#include "prj/document/sheetplan.h"
#include "prj/history/historyqueue.h"
#include "progressreporter.h"
#include "sheetreport.h"

#include <QMap>
#include <QString>
#include <QVector>

class InterruptWatcher;
class SegmentScan;

// A checked sheet written into its modules, several at once: a progress
// line per module as it ends, its writes recorded in the history, and the
// report row by row. An interrupt (Ctrl-C, SIGTERM, a hang-up) starts no
// further module; those in progress finish and are recorded, the rest stay
// "not done". A module's rows go to the history as soon as it ends, on a
// thread of their own: the modules' exchanges never wait on the file, and
// rows held back by another program's lock are written when it goes.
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
    void finishHistory();

    QVector<FleetApplier::Job> jobs;
    SheetReport sheetReport;
    ProgressReporter progress;
    // What comes while a transaction is under way goes in the next one, so
    // the rows of a large segment are written in batches.
    HistoryQueue history;
    bool historyFailed = false;
    QString keptWhy;
    int keptWaiting = 0;
    QString keptOutbox;
    bool interrupted = false;
};
