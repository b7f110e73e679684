#include "applyprocedure.h"

#include "exitcode.h"
#include "modulesession.h"
#include "prj/config/restoreplan.h"
#include "reportprinter.h"

int ApplyProcedure::run(const QString &command, const LinkTarget &target, const ModuleChannel::Timing &timing,
                        const ModuleConfig &document, ModuleApplier::Restart restart)
{
    ModuleSession session(target, timing);
    QString reason;
    if (!session.open(&reason)) {
        ReportPrinter::error(command, reason);
        return ExitPortUnavailable;
    }
    ModuleConfig current;
    ExchangeFailure failure;
    if (!session.readModule(&current, &failure)) {
        ReportPrinter::error(command, QStringLiteral("module not answering: ") + failure.text());
        return ExitNotAnswering;
    }
    const RestorePlan plan = RestorePlan::make(document, current);
    ReportPrinter::notes(plan.notes);
    ReportPrinter::problems(plan.problems);
    if (!plan.canApply()) {
        ReportPrinter::error(command, QStringLiteral("nothing written"));
        return ExitInvalidInput;
    }
    const ApplyReport report = session.apply(plan, restart);
    ReportPrinter::applyReport(report);
    return ReportPrinter::exitCodeOf(report);
}
