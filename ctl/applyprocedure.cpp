/*
 * Applies one configuration document to one module, for commands that share this sequence and its
 * options. The document is checked by itself, the module is read, and a plan is made from the two;
 * the segment may then be searched for duplicates before anything is written. Problems from the
 * later checks gather in that plan, which decides whether writing goes ahead. What was written is
 * recorded in the history, then reported, and the report gives the exit code. Options must be
 * taken before run, which reads them.
 */
#include "applyprocedure.h"

#include "changehistory.h"
#include "errorreport.h"
#include "exitcode.h"
#include "factwording.h"
#include "interruptwatcher.h"
#include "modulesession.h"
#include "prj/document/configvalidator.h"
#include "prj/history/historyrecorder.h"
#include "reportprinter.h"
#include "segmentuniqueness.h"

#include <algorithm>

namespace {

const char kRestartNote[] =
    "the module uses the new settings after a restart: confdevctl restart with the same "
    "target, or --restart next time";

// Committed blocks wait for the restart, verified or not.
bool wroteAny(const ApplyReport &report)
{
    // One such block is enough, and a report without blocks gives false, so no restart is
    // suggested when nothing was written.
    return std::any_of(report.blocks.cbegin(), report.blocks.cend(), [](const ApplyReport::Block &block) {
        return block.outcome == ApplyReport::Outcome::Verified ||
               block.outcome == ApplyReport::Outcome::Mismatch;
    });
}

} // namespace

ApplyProcedure::ApplyProcedure(const QString &command)
    : command(command), restartOption(QStringLiteral("restart"),
                                      QStringLiteral("Restart the module once everything is verified.")),
      allowDuplicatesOption(QStringLiteral("allow-duplicates"),
                            QStringLiteral("Over Ethernet, write even an IP address or MQTT client id that "
                                           "another module on the segment has (otherwise they are searched "
                                           "and such a write is refused).")),
      format({QStringLiteral("table"), QStringLiteral("json"), QStringLiteral("csv")})
{
}

void ApplyProcedure::addOptionsTo(CommandParser &parser) const
{
    parser.addOptions({restartOption, allowDuplicatesOption});
    format.addTo(parser);
}

bool ApplyProcedure::take(const CommandParser &parser, QString *error)
{
    restart = parser.parser().isSet(restartOption) ? ModuleApplier::Restart::Yes : ModuleApplier::Restart::No;
    allowDuplicates = parser.parser().isSet(allowDuplicatesOption);
    return format.read(parser, &reportFormat, error);
}

int ApplyProcedure::run(const LinkTarget &target, const ModuleChannel::Timing &timing,
                        const ModuleConfig &document) const
{
    // An address no module can have needs no module to be refused.
    const QVector<ConfigProblem> documentProblems = ConfigValidator::checkTogether(document);
    if (ConfigProblem::anyError(documentProblems)) {
        ReportPrinter::problems(documentProblems);
        ErrorReport::error(command, QStringLiteral("nothing sent"));
        return ExitInvalidInput;
    }
    ModuleSession session(command, target, timing);
    ModuleConfig current;
    const int read = session.openAndRead(&current);
    if (read != ExitDone) {
        return read;
    }
    RestorePlan plan = RestorePlan::make(document, current);
    ReportPrinter::notes(FactWording::restoreNotes(plan));
    // The plan is passed to be changed: duplicates found on the segment are added to its problems.
    // Printing the problems and asking canApply therefore have to come after this call.
    const int checked = checkSegment(target, timing, current, session, &plan);
    if (checked != ExitDone) {
        return checked;
    }
    ReportPrinter::problems(plan.problems);
    if (!plan.canApply()) {
        ErrorReport::error(command, QStringLiteral("nothing written"));
        return ExitInvalidInput;
    }
    // Once writing starts, an interrupt or a hang-up waits until the
    // module's writes are recorded and reported.
    const InterruptWatcher deferInterrupts;
    const ApplyReport report = session.apply(plan, restart);
    // The history gets the configuration read before the write, the wanted one and the outcome. It
    // is recorded before the report is printed.
    ChangeHistory::record(
        HistoryRecorder::fromApply(ChangeHistory::stamp(target), current, plan.wanted, report));
    ReportPrinter::applyReport(report, reportFormat);
    if (restart == ModuleApplier::Restart::No && wroteAny(report)) {
        ReportPrinter::notes({QLatin1String(kRestartNote)});
    }
    return ReportPrinter::exitCodeOf(report);
}

int ApplyProcedure::checkSegment(const LinkTarget &target, const ModuleChannel::Timing &timing,
                                 const ModuleConfig &current, ModuleSession &session, RestorePlan *plan) const
{
    // The search is skipped when duplicates are allowed, when the plan is already refused, or when
    // it is not needed for this target and change. The session then stays open for the write.
    if (allowDuplicates || !plan->canApply() || !SegmentUniqueness::isNeeded(target, current, plan->wanted)) {
        return ExitDone;
    }
    session.close();
    const int checked = SegmentUniqueness::check(command, timing, plan->wanted, &plan->problems);
    // Duplicates can leave checked at ExitDone while the plan no longer applies. The session then
    // stays closed, and run prints the problems and refuses the write.
    if (checked != ExitDone || !plan->canApply()) {
        return checked;
    }
    // The caller writes through this session next, so it is opened again, and a failure to open
    // ends the run before any write.
    return session.open();
}
