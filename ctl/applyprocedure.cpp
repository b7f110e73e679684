#include "applyprocedure.h"

#include "exitcode.h"
#include "modulesession.h"
#include "prj/config/restoreplan.h"
#include "reportprinter.h"

int ApplyProcedure::run(const QString &command, const LinkTarget &target, const ModuleChannel::Timing &timing,
                        const ModuleConfig &document, ModuleApplier::Restart restart)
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
    const ApplyReport report = session.apply(plan, restart);
    ReportPrinter::applyReport(report);
    return ReportPrinter::exitCodeOf(report);
}
