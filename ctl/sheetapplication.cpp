#include "sheetapplication.h"

#include "changehistory.h"
#include "console.h"
#include "interruptwatcher.h"
#include "prj/history/historyrecorder.h"
#include "segmentscan.h"

#include <QEventLoop>

namespace {

const int kHistoryBatchMs = 250;

QStringList blockNames(const QVector<ConfigBlock> &blocks)
{
    QStringList names;
    for (ConfigBlock block : blocks) {
        names << configBlockName(block);
    }
    return names;
}

LinkTarget ethernetTarget(const QString &uid)
{
    LinkTarget target;
    target.transport = Transport::Ethernet;
    target.uid = uid;
    return target;
}

} // namespace

SheetApplication::SheetApplication(const SheetPlan &plan, const QMap<QString, ModuleConfig> &found)
    : sheetReport(plan.modules), progress(plan.modules.size())
{
    historyTimer.setSingleShot(true);
    historyTimer.setInterval(kHistoryBatchMs);
    QObject::connect(&historyTimer, &QTimer::timeout, &historyTimer, [this]() { recordHistory(); });
    for (const SheetPlan::Module &module : plan.modules) {
        jobs.append(FleetApplier::Job{found.value(module.uid).device, module.document});
    }
}

void SheetApplication::run(SegmentScan &scan, ModuleApplier::Restart restart, InterruptWatcher &watcher)
{
    // Interrupted while the segment was searched and read: nothing starts.
    if (watcher.wasInterrupted()) {
        Console::err() << "interrupted: no module is started\n";
        Console::err().flush();
        return;
    }
    QEventLoop loop;
    const std::unique_ptr<FleetApplier> applier = scan.applier();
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
    historyTimer.stop();
    recordHistory();
    progress.finish();
}

void SheetApplication::applied(const ModuleConfig &before, const RestorePlan &plan, const ApplyReport &report)
{
    const SheetReport::Result result = sheetReport.applied(before.device.uid, report);
    historyToWrite += HistoryRecorder::fromApply(ChangeHistory::stamp(ethernetTarget(before.device.uid)),
                                                 before, plan.wanted, report);
    if (!historyTimer.isActive()) {
        historyTimer.start();
    }
    tell(before.device, result, blockNames(plan.changedBlocks).join(QLatin1Char(' ')));
}

void SheetApplication::refused(const ModuleConfig::Device &device, const QVector<ConfigProblem> &problems)
{
    const SheetReport::Result result = sheetReport.refused(device.uid, problems);
    tell(device, result, problems.isEmpty() ? QString() : problems.constFirst().text());
}

void SheetApplication::unread(const ModuleConfig::Device &device, const ExchangeFailure &failure)
{
    tell(device, sheetReport.unread(device.uid, failure), failure.text());
}

void SheetApplication::tell(const ModuleConfig::Device &device, SheetReport::Result result,
                            const QString &detail)
{
    QString line = QStringLiteral("%1 %2 %3").arg(device.uid, device.model, SheetReport::resultName(result));
    if (!detail.isEmpty()) {
        line += QStringLiteral(" (%1)").arg(detail);
    }
    if (result == SheetReport::Result::Unchanged || result == SheetReport::Result::Verified) {
        progress.succeeded(line);
    } else {
        progress.failed(line);
    }
}

void SheetApplication::interrupt(FleetApplier &applier)
{
    if (interrupted) {
        return;
    }
    interrupted = true;
    // The rows of the modules done so far go to the file before anything
    // else: the terminal may be gone, and with it the output.
    historyTimer.stop();
    recordHistory();
    Console::err() << "\ninterrupted: no further module is started; those in progress finish\n";
    Console::err().flush();
    applier.stop();
}

// One warning for the run, not one per batch.
void SheetApplication::recordHistory()
{
    if (!ChangeHistory::recordInto(history, historyToWrite) && !historyFailed) {
        historyFailed = true;
        ChangeHistory::warn(history.warning());
    }
    historyToWrite.clear();
}
