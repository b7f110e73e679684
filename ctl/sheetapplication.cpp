/*
 * Applies the modules of a plan over a scan and turns each outcome into a report row and a
 * progress line, with a history entry for those applied. The constructor prepares the jobs and
 * listens to the history queue; run() starts a FleetApplier and waits in an event loop while its
 * signals call applied(), refused() or unread(), which all end in tell(). An interrupt only stops
 * further modules, so the loop still ends through the applier's finished signal.
 */
#include "sheetapplication.h"

#include "changehistory.h"
#include "console.h"
#include "factwording.h"
#include "interruptwatcher.h"
#include "prj/history/historyrecorder.h"
#include "segmentscan.h"

#include <QEventLoop>

namespace {

QStringList blockNames(const QVector<ConfigBlock> &blocks)
{
    QStringList names;
    for (ConfigBlock block : blocks) {
        names << configBlockName(block);
    }
    return names;
}

// Names one module by its uid for the stamp of its history entry; no link is opened with it.
LinkTarget ethernetTarget(const QString &uid)
{
    LinkTarget target;
    target.transport = Transport::Ethernet;
    target.uid = uid;
    return target;
}

} // namespace

SheetApplication::SheetApplication(const SheetPlan &plan, const QMap<QString, ModuleConfig> &found)
    : sheetReport(plan.modules), progress(plan.modules.size()),
      history(ChangeHistory::path(), ChangeHistory::outboxPath(), HistoryStore::kPatientBusyTimeoutMs)
{
    // One warning for the run, not one per batch.
    QObject::connect(&history, &HistoryQueue::failed, &history, [this](const HistoryFailure &why) {
        if (!historyFailed) {
            historyFailed = true;
            ChangeHistory::warn(FactWording::history(why));
        }
    });
    // Said once at the end, with what then still waits.
    QObject::connect(&history, &HistoryQueue::keptForServer, &history,
                     [this](const HistoryFailure &why, int waiting, const QString &outboxPath) {
                         // Each signal replaces what the last one left: 12 waiting and then 20 is
                         // told as 20, and a caughtUp after that sets the count to 0, so nothing
                         // is told.
                         keptWhy = FactWording::history(why);
                         keptWaiting = waiting;
                         keptOutbox = outboxPath;
                     });
    QObject::connect(&history, &HistoryQueue::caughtUp, &history, [this]() { keptWaiting = 0; });
    for (const SheetPlan::Module &module : plan.modules) {
        // found must hold the uids of the plan, as value() answers a missing one with a default
        // device.
        jobs.append(FleetApplier::Job{found.value(module.uid).device, module.document});
    }
}

void SheetApplication::run(SegmentScan &scan, ModuleApplier::Restart restart, InterruptWatcher &watcher)
{
    // Interrupted while the segment was searched and read: nothing starts.
    if (watcher.wasInterrupted()) {
        // The report's rows keep the NotDone they were created with.
        Console::err() << "interrupted: no module is started\n";
        Console::err().flush();
        return;
    }
    QEventLoop loop;
    const std::unique_ptr<FleetApplier> applier = scan.applier();
    // The loop is the context object, so the connection ends with this call and a later interrupt
    // cannot reach an applier that is gone.
    QObject::connect(&watcher, &InterruptWatcher::interrupted, &loop, [&]() { interrupt(*applier); });
    QObject::connect(applier.get(), &FleetApplier::moduleApplied, &loop,
                     [this](const ModuleConfig &before, const RestorePlan &plan, const ApplyReport &report) {
                         applied(before, plan, report);
                     });
    QObject::connect(applier.get(), &FleetApplier::moduleRefused, &loop,
                     [this](const ModuleConfig::Device &device, const QVector<ConfigProblem> &problems) {
                         refused(device, problems);
                     });
    QObject::connect(applier.get(), &FleetApplier::moduleUnread, &loop,
                     [this](const ModuleConfig::Device &device, const ExchangeFailure &failure) {
                         unread(device, failure);
                     });
    QObject::connect(applier.get(), &FleetApplier::finished, &loop, &QEventLoop::quit);
    applier->apply(jobs, restart);
    loop.exec();
    // Only after the loop, when no further module can add to the history.
    finishHistory();
    progress.finish();
}

void SheetApplication::applied(const ModuleConfig &before, const RestorePlan &plan, const ApplyReport &report)
{
    const SheetReport::Result result = sheetReport.applied(before.device.uid, report);
    // Recorded whatever the result, so a mismatch or a failure reaches the history too.
    history.record(HistoryRecorder::fromApply(ChangeHistory::stamp(ethernetTarget(before.device.uid)), before,
                                              plan.wanted, report));
    tell(before.device, result, blockNames(plan.changedBlocks).join(QLatin1Char(' ')));
}

void SheetApplication::refused(const ModuleConfig::Device &device, const QVector<ConfigProblem> &problems)
{
    const SheetReport::Result result = sheetReport.refused(device.uid, problems);
    // The progress line shows the first problem only; the report row keeps them all.
    tell(device, result, problems.isEmpty() ? QString() : FactWording::problem(problems.constFirst()));
}

void SheetApplication::unread(const ModuleConfig::Device &device, const ExchangeFailure &failure)
{
    tell(device, sheetReport.unread(device.uid, failure), failure.text());
}

void SheetApplication::tell(const ModuleConfig::Device &device, SheetReport::Result result,
                            const QString &detail)
{
    // One arg() call fills the three markers in a single pass, so a "%1" inside a model name is
    // left as it is.
    QString line = QStringLiteral("%1 %2 %3").arg(device.uid, device.model, SheetReport::resultName(result));
    if (!detail.isEmpty()) {
        line += QStringLiteral(" (%1)").arg(detail);
    }
    // The same two results as in SheetReport::allWentThrough(); a new kind of success must be
    // added in both.
    if (result == SheetReport::Result::Unchanged || result == SheetReport::Result::Verified) {
        progress.succeeded(line);
    } else {
        progress.failed(line);
    }
}

void SheetApplication::interrupt(FleetApplier &applier)
{
    // A repeated interrupt neither prints the message nor calls stop() again.
    if (interrupted) {
        return;
    }
    interrupted = true;
    Console::err() << "\ninterrupted: no further module is started; those in progress finish\n";
    Console::err().flush();
    applier.stop();
}

// The rows still held back by another program's lock get one more try of
// the whole busy time-out; what even then is not written is told.
void SheetApplication::finishHistory()
{
    // finish() comes before the look at keptWaiting, so the count told is the one that stands at
    // the end. Rows kept for the server and rows left unwritten are told apart, and both warnings
    // can appear.
    const QVector<HistoryEntry> left = history.finish();
    if (keptWaiting > 0) {
        ChangeHistory::warnKept(keptWhy, keptWaiting, keptOutbox);
    }
    if (!left.isEmpty()) {
        ChangeHistory::warn(QStringLiteral("%1 row(s) of the history: %2")
                                .arg(left.size())
                                .arg(FactWording::history(history.lastProblem())));
    }
}
