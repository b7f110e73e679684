#include "applyprocedure.h"

#include "changehistory.h"
#include "exitcode.h"
#include "interruptwatcher.h"
#include "modulesession.h"
#include "prj/config/restoreplan.h"
#include "prj/history/historyrecorder.h"
#include "reportprinter.h"

ApplyProcedure::ApplyProcedure(const QString &command)
    : command(command), restartOption(QStringLiteral("restart"),
                                      QStringLiteral("Restart the module once everything is verified.")),
      format({QStringLiteral("table"), QStringLiteral("json"), QStringLiteral("csv")})
{
}

void ApplyProcedure::addOptionsTo(CommandParser &parser) const
{
    parser.parser().addOption(restartOption);
    format.addTo(parser);
}

int ApplyProcedure::readOptions(const CommandParser &parser)
{
    restart = parser.parser().isSet(restartOption) ? ModuleApplier::Restart::Yes : ModuleApplier::Restart::No;
    return format.read(parser, &reportFormat);
}

int ApplyProcedure::run(const LinkTarget &target, const ModuleChannel::Timing &timing,
                        const ModuleConfig &document) const
{
    ModuleSession session(command, target, timing);
    ModuleConfig current;
    const int read = session.openAndRead(&current);
    if (read != ExitDone) {
        return read;
    }
    const RestorePlan plan = RestorePlan::make(document, current);
    ReportPrinter::notes(plan.notes);
    ReportPrinter::problems(plan.problems);
    if (!plan.canApply()) {
        ReportPrinter::error(command, QStringLiteral("nothing written"));
        return ExitInvalidInput;
    }
    // Once writing starts, an interrupt or a hang-up waits until the
    // module's writes are recorded and reported.
    const InterruptWatcher deferInterrupts;
    const ApplyReport report = session.apply(plan, restart);
    ChangeHistory::record(
        HistoryRecorder::fromApply(ChangeHistory::stamp(target), current, plan.wanted, report));
    ReportPrinter::applyReport(report, reportFormat);
    return ReportPrinter::exitCodeOf(report);
}
