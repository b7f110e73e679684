/*
 * Holds the wanted configuration of one module against those read from the segment and appends the
 * conflicts to the caller's list. ExitDone only says that the segment could be read, so the caller
 * must still look at the problems.
 */
#include "segmentuniqueness.h"

#include "applycommand.h"
#include "exitcode.h"
#include "prj/document/sheetplan.h"
#include "reportprinter.h"
#include "segmentscan.h"

bool SegmentUniqueness::isNeeded(const LinkTarget &target, const ModuleConfig &current,
                                 const ModuleConfig &wanted)
{
    return target.transport == Transport::Ethernet && SheetPlan::changesUniqueValue(current, wanted);
}

int SegmentUniqueness::check(const QString &command, const ModuleChannel::Timing &timing,
                             const ModuleConfig &wanted, QVector<ConfigProblem> *problems)
{
    ReportPrinter::notes({QStringLiteral("checking the IP address and MQTT client id against the modules on "
                                         "the segment (--allow-duplicates skips it)")});
    SegmentScan scan;
    // Only the request timing is the command's; the search keeps the default wait and a single
    // round.
    scan.useTiming(timing);
    const int opened = scan.open(command);
    if (opened != ExitDone) {
        return opened;
    }
    const QMap<QString, ModuleConfig> found = ApplyCommand::readCurrent(scan);
    // Conflicts are added behind the problems already in the list.
    for (const SheetPlan::Problem &conflict : SheetPlan::conflictsOfOne(wanted, found)) {
        problems->append(ConfigProblem{conflict.severity, conflict.column, conflict.code, conflict.arguments,
                                       conflict.addressFault});
    }
    return ExitDone;
}
