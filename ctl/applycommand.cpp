/*
 * Carries out the apply command: it loads a CSV sheet, searches and reads the modules on the
 * segment, checks the sheet against them, and then either lists the changes or writes them.
 * Control runs through run, which stops at the first stage that fails and returns that stage's
 * exit code. The configurations read at the start, keyed by uid, feed both the check and the
 * writing. Writing is reached only when the finished plan has no errors. Result tables go to
 * standard output, while problems, progress and summaries go to standard error. The option members
 * are filled by take, which has to come before run.
 */
#include "applycommand.h"

#include "commandparser.h"
#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "factwording.h"
#include "interruptwatcher.h"
#include "outputfile.h"
#include "prj/document/configblock.h"
#include "prj/document/configfield.h"
#include "prj/history/historyrecorder.h"
#include "reportprinter.h"
#include "segmentscan.h"
#include "sheetapplication.h"
#include "texttable.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char kSummary[] = "apply a sheet of settings by uid to many modules: checked first, verified, reported";

QString commandDescription()
{
    return QStringLiteral(
               "Applies a commissioning sheet: CSV as spreadsheets save it (UTF-8 with or without a "
               "byte-order\n"
               "mark, comma or semicolon, quoted cells, CRLF or LF). The header row names uid and any keys\n"
               "that set takes; each further row sets those fields of the module with that uid, and an "
               "empty\n"
               "cell keeps the module's value. A cell of apostrophes followed by =, +, -, @, a tab or a\n"
               "carriage return loses its first apostrophe, the one the tool's own CSV puts there so that\n"
               "spreadsheets show it as text.\n\n"
               "The segment is searched and every module found is read. Then the whole sheet is checked:\n"
               "every value as set checks it, every uid found and none twice, no IP address and no MQTT\n"
               "client id twice among all modules as they would be afterwards (those not in the sheet too);\n"
               "the same CAN address at the same rate and a gateway outside the subnet are warnings. Any\n"
               "error: the table of problems (row, column, message) and nothing written.\n\n"
               "--dry-run lists what would change, module by module (secrets only as changed). Otherwise\n"
               "the modules are written several at once (--parallel), each read again, only its changed\n"
               "blocks written with their commits, read back and compared; a line per module on standard\n"
               "error, every write recorded in the history. Ctrl-C, SIGTERM or a hang-up (the terminal\n"
               "closed) starts no further module and lets those in progress finish, be recorded and\n"
               "reported. The result table goes to standard output, and with --report to a CSV\n"
               "file, a row per sheet row: uid, result (unchanged, verified, mismatch, failed, not found,\n"
               "or not done after an interruption), blocks written, differences after the read-back, error.\n"
               "The exit code is 0 only when every row is unchanged or verified.\n\n"
               "Example sheet (plan.csv):\n"
               "  uid,eth.ip,mqtt.clientId,can.address\n"
               "  a41ca55897ee36281c054e72,192.168.1.30,line-7-a,\n"
               "  b1d13748383ecf0431c137be,192.168.1.31,line-7-b,12\n\n"
               "Examples:\n"
               "  confdevctl apply plan.csv --dry-run\n"
               "  confdevctl apply plan.csv --report result.csv --restart --rounds 3\n\n") +
           QLatin1String(kExitCodesHelp);
}

// A secret's values never show: that it changes is all there is to say.
QStringList changeRow(const QString &uid, const ConfigDiff::Difference &difference)
{
    if (difference.field && difference.field->isSecret()) {
        return {uid, difference.path(), difference.rightText(),
                QLatin1String(HistoryRecorder::kSecretChanged)};
    }
    // The right side of a difference is the module's present value and the left side the sheet's,
    // matching the now and after headings in printChanges.
    return {uid, difference.path(), difference.rightText(), difference.leftText()};
}

} // namespace

QString ApplyCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString ApplyCommand::description() const
{
    return commandDescription();
}

void ApplyCommand::declare(CommandParser &parser)
{
    scanOptions.addTo(parser);
    parser.addOptions({dryRunOption, reportOption, restartOption});
    parser.addPositional(QStringLiteral("SHEET"), QStringLiteral("The sheet (CSV)."));
    // Exactly one positional is accepted. Without that minimum, constFirst in take could meet an
    // empty list.
    parser.takePositional(1, 1, QStringLiteral("name the sheet"));
}

bool ApplyCommand::take(const CommandParser &parsed, QString *error)
{
    if (!scanOptions.take(parsed, error)) {
        return false;
    }
    sheetPath = parsed.positional().constFirst();
    dryRun = parsed.parser().isSet(dryRunOption);
    restart = parsed.parser().isSet(restartOption) ? ModuleApplier::Restart::Yes : ModuleApplier::Restart::No;
    reportPath = parsed.parser().value(reportOption);
    // Only the folder is checked here, so a mistyped path is refused while the command line is
    // still being read. For out/result.csv the folder out must exist; for a bare file name it is
    // the current directory. Whether the file itself can be written is tested in run.
    if (parsed.parser().isSet(reportOption) && !QFileInfo(QFileInfo(reportPath).absolutePath()).isDir()) {
        *error = QStringLiteral("no folder for the report %1").arg(reportPath);
        return false;
    }
    return true;
}

int ApplyCommand::run()
{
    CsvSheet sheet;
    // The sheet is read before the segment is opened, so an unusable file costs no search.
    const int loaded = loadSheet(sheetPath, &sheet);
    if (loaded != ExitDone) {
        return loaded;
    }
    QString why;
    // This is tested before anything is sent, because finding out after the modules were written
    // would be too late to choose another path. A dry run with a report path passes through the
    // same test.
    if (!reportPath.isEmpty() && !OutputFile::canWrite(reportPath, &why)) {
        ErrorReport::error(name(),
                           ErrorReport::fileNotUsable(QStringLiteral("write the report"), reportPath, why));
        return ExitFileUnusable;
    }
    // From the search to the report, an interrupt or a hang-up lets the
    // modules in progress finish and be recorded, and the report be written.
    InterruptWatcher watcher;
    // Declared after the watcher, the scan is destroyed before it, so the watcher is still in
    // place while the scan is taken down.
    SegmentScan scan(scanOptions.settings());
    const int result = scan.open(name());
    if (result != ExitDone) {
        return result;
    }
    const QMap<QString, ModuleConfig> found = readCurrent(scan);
    QMap<QString, RestorePlan> plans;
    const SheetPlan plan = check(sheet, found, &plans);
    // By now check has printed the table of problems, so just the verdict is added. Warnings do
    // not stop the run.
    if (plan.hasErrors()) {
        ErrorReport::error(name(), QStringLiteral("the sheet cannot be applied, nothing written"));
        return ExitInvalidInput;
    }
    // The dry run branches off after the check, so a faulty sheet gives the same problems and exit
    // code as a real run. Pending changes still count as success here.
    if (dryRun) {
        printChanges(plan, plans);
        return ExitDone;
    }
    return applyPlan(plan, found, scan, watcher);
}

int ApplyCommand::applyPlan(const SheetPlan &plan, const QMap<QString, ModuleConfig> &found,
                            SegmentScan &scan, InterruptWatcher &watcher) const
{
    SheetApplication application(plan, found);
    application.run(scan, restart, watcher);
    const SheetReport &results = application.report();
    // The table is printed before the report file is written, so the results are seen even if that
    // write fails.
    results.table().print(Console::out(), TextTable::Format::Table);
    printSummary(plan, results);
    // Both verified and mismatched rows had blocks written, so both need the restart. With 0
    // verified and 1 mismatch the note still appears; with nothing but unchanged or failed rows it
    // does not.
    if (restart == ModuleApplier::Restart::No &&
        results.count(SheetReport::Result::Verified) + results.count(SheetReport::Result::Mismatch) > 0) {
        ReportPrinter::notes({QStringLiteral("the modules use the new settings after a restart: confdevctl "
                                             "restart --uid UID for each, or --restart next time")});
    }
    QString error;
    // The path was usable at the start, but the write can still fail now. That failure decides the
    // exit code, ahead of whatever the rows themselves would give.
    if (!reportPath.isEmpty() && !results.write(reportPath, &error)) {
        ErrorReport::error(name(),
                           ErrorReport::fileNotUsable(QStringLiteral("write the report"), reportPath, error));
        return ExitFileUnusable;
    }
    return results.allWentThrough() ? ExitDone : ExitDifferences;
}

void ApplyCommand::printSummary(const SheetPlan &plan, const SheetReport &results)
{
    // The total is the number of modules in the plan, and the counts after it split the results by
    // outcome. Standard error keeps this line out of a table redirected to a file.
    Console::err() << "apply: " << plan.modules.size()
                   << " row(s): " << results.count(SheetReport::Result::Verified) << " verified, "
                   << results.count(SheetReport::Result::Unchanged) << " unchanged, "
                   << results.count(SheetReport::Result::Mismatch) << " mismatch, "
                   << results.count(SheetReport::Result::Failed) << " failed, "
                   << results.count(SheetReport::Result::NotFound) << " not found, "
                   << results.count(SheetReport::Result::NotDone) << " not done\n";
    Console::err().flush();
}

int ApplyCommand::loadSheet(const QString &path, CsvSheet *sheet) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorReport::error(name(),
                           ErrorReport::fileNotUsable(QStringLiteral("read"), path, file.errorString()));
        return ExitFileUnusable;
    }
    const QByteArray content = file.readAll();
    // A configuration file parses as a sheet of one odd column.
    if (content.trimmed().startsWith('{')) {
        ErrorReport::error(name(),
                           QStringLiteral("%1 is not a sheet: this looks like a configuration file: use "
                                          "confdevctl restore %1 --uid UID")
                               .arg(path));
        return ExitInvalidInput;
    }
    ConfigProblem problem;
    if (!CsvSheet::parse(content, sheet, &problem)) {
        ErrorReport::error(name(),
                           QStringLiteral("%1 is not a sheet: %2").arg(path, FactWording::message(problem)));
        return ExitInvalidInput;
    }
    return ExitDone;
}

// Searches first, then reads the modules that answered. A module whose read fails is noted and
// left out of the map, so the later steps treat its uid as absent from the segment.
QMap<QString, ModuleConfig> ApplyCommand::readCurrent(SegmentScan &scan)
{
    const QVector<ModuleConfig::Device> modules = scan.search();
    Console::err() << "found " << modules.size() << " module(s)\n";
    Console::err().flush();
    QMap<QString, ModuleConfig> found;
    // The callbacks fill the map by uid, and a second configuration with the same uid would
    // replace the first. All blocks are read because the check compares settings across the whole
    // segment, including modules the sheet does not name.
    scan.readAll(
        modules, allConfigBlocks(),
        [&found](const ModuleConfig &config) { found.insert(config.device.uid, config); },
        [](const ModuleConfig::Device &device, const ExchangeFailure &failure) {
            ReportPrinter::notes({QStringLiteral("module %1 answered the search but could not be read (%2): "
                                                 "it counts as not found")
                                      .arg(device.uid, failure.text())});
        });
    return found;
}

SheetPlan ApplyCommand::check(const CsvSheet &sheet, const QMap<QString, ModuleConfig> &found,
                              QMap<QString, RestorePlan> *plans)
{
    SheetPlan plan = SheetPlan::make(sheet, found);
    // The loop adds to plan.problems while walking plan.modules, which is a separate vector, so
    // the iteration stays valid. qAsConst keeps the walk from detaching the modules.
    for (const SheetPlan::Module &module : qAsConst(plan.modules)) {
        const auto current = found.constFind(module.uid);
        // A row whose module was not read has nothing to be compared with, so it gets no entry in
        // plans.
        if (current == found.cend()) {
            continue;
        }
        const RestorePlan modulePlan = RestorePlan::make(module.document, current.value());
        for (const ConfigProblem &problem : modulePlan.problems) {
            // A module plan's problem knows its field but not its place in the sheet, so the row
            // is added here and the path becomes the column. A problem at eth.ip for the module of
            // row 3 is shown as row 3, column eth.ip.
            plan.problems.append(SheetPlan::Problem{problem.severity, module.row, problem.path, problem.code,
                                                    problem.arguments, problem.addressFault});
        }
        plans->insert(module.uid, modulePlan);
    }
    // Printed once, after the sheet's own problems and those of each module have been gathered in
    // one list.
    printProblems(plan.problems);
    return plan;
}

void ApplyCommand::printProblems(const QVector<SheetPlan::Problem> &problems)
{
    if (problems.isEmpty()) {
        return;
    }
    TextTable table({{QStringLiteral("severity"), QStringLiteral("severity")},
                     {QStringLiteral("row"), QStringLiteral("row")},
                     {QStringLiteral("column"), QStringLiteral("column")},
                     {QStringLiteral("message"), QStringLiteral("problem")}});
    for (const SheetPlan::Problem &problem : problems) {
        // Two words cover the severities: whatever is not an error is shown as a warning.
        table.addRow({problem.severity == ConfigProblem::Severity::Error ? QStringLiteral("error")
                                                                         : QStringLiteral("warning"),
                      QString::number(problem.row), problem.column, FactWording::message(problem)});
    }
    table.print(Console::err(), TextTable::Format::Table);
}

void ApplyCommand::printChanges(const SheetPlan &sheet, const QMap<QString, RestorePlan> &plans)
{
    TextTable table({{QStringLiteral("uid"), QStringLiteral("uid")},
                     {QStringLiteral("field"), QStringLiteral("field")},
                     {QStringLiteral("now"), QStringLiteral("now")},
                     {QStringLiteral("after"), QStringLiteral("after")}});
    int changing = 0;
    for (const SheetPlan::Module &module : sheet.modules) {
        const QVector<ConfigDiff::Difference> differences = plans.value(module.uid).differences;
        // A module without differences still gets a line, so each row of the sheet can be found in
        // the output.
        if (differences.isEmpty()) {
            table.addRow({module.uid, QStringLiteral("(nothing changes)")});
            continue;
        }
        // Counts modules, not fields. With three modules, of which one has two differences, the
        // table has four lines and the closing message says 1 of 3.
        ++changing;
        for (const ConfigDiff::Difference &difference : differences) {
            table.addRow(changeRow(module.uid, difference));
        }
    }
    table.print(Console::out(), TextTable::Format::Table);
    Console::err() << "dry run: " << changing << " of " << sheet.modules.size()
                   << " module(s) would change; nothing written\n";
    Console::err().flush();
}
