/*
 * Compares a configuration file with a module or with a second file and turns the result into an
 * exit code. take keeps the parsed values and settles which of the two forms was asked for; run
 * relies on that, so take has to succeed first. The first file is the left side in both forms, and
 * both end in compare, which prints the differences.
 */
#include "diffcommand.h"

#include "commandparser.h"
#include "configfileinput.h"
#include "exitcode.h"
#include "formatoption.h"
#include "modulesession.h"
#include "prj/document/configdiff.h"
#include "prj/document/moduleconfigjson.h"
#include "reportprinter.h"
#include "targetoptions.h"
#include "texttable.h"

namespace {

const char kSummary[] = "compare a configuration file with a module (or another file)";

QString commandDescription()
{
    return QStringLiteral(
               "Compares a configuration file with what a module holds now, field by field, or with a "
               "second\n"
               "file. Fields a file leaves out (secrets saved without --include-secrets) are not compared;\n"
               "secrets that differ are named, never shown. Exit code 0 when equal, 1 when not.\n\n") +
           TargetOptions::help() +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl diff unit7.json --uid a41ca55897ee36281c054e72\n"
                          "  confdevctl diff before.json after.json --format json\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString DiffCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString DiffCommand::description() const
{
    return commandDescription();
}

void DiffCommand::declare(CommandParser &parser)
{
    targetOptions.addTo(parser);
    format.addTo(parser);
    parser.addPositional(QStringLiteral("FILE"), QStringLiteral("The configuration file."));
    parser.addPositional(QStringLiteral("FILE2"), QStringLiteral("A second file instead of a module."),
                         QStringLiteral("[FILE2]"));
    // The number of files is checked in take, since it depends on whether a target was given.
    parser.takePositional(0, CommandParser::kAnyNumber);
}

bool DiffCommand::take(const CommandParser &parsed, QString *error)
{
    if (!format.read(parsed, &printFormat, error)) {
        return false;
    }
    files = parsed.positional();
    const bool twoFiles = files.size() == 2;
    // Exactly one counterpart is needed. One file without a target gives false == false and two
    // files with a target give true == true, so both are refused.
    if (files.isEmpty() || files.size() > 2 || twoFiles == targetOptions.given(parsed)) {
        *error = QStringLiteral("compare FILE with a module (--uid or --serial) or with FILE2");
        return false;
    }
    // With two files the target's values are not taken, so run must not use them in that form.
    return twoFiles || targetOptions.take(parsed, error);
}

int DiffCommand::run()
{
    const bool twoFiles = files.size() == 2;
    ModuleConfig left;
    // The file is loaded before a session exists, so an unusable file ends the command without the
    // module being contacted.
    int result = ConfigFileInput::load(name(), files.constFirst(), &left);
    if (result != ExitDone) {
        return result;
    }
    ModuleConfig right;
    if (twoFiles) {
        result = ConfigFileInput::load(name(), files.at(1), &right);
        if (result != ExitDone) {
            return result;
        }
        return compare(left, right, files, printFormat);
    }
    ModuleSession session(name(), targetOptions.target(), targetOptions.timing());
    result = session.openAndRead(&right);
    if (result != ExitDone) {
        return result;
    }
    // A file without a uid gets no note. The note changes neither the comparison nor the exit
    // code.
    if (!left.device.uid.isEmpty() && left.device.uid != right.device.uid) {
        ReportPrinter::notes({QStringLiteral("the file describes module %1, compared with %2")
                                  .arg(left.device.uid, right.device.uid)});
    }
    return compare(left, right, {files.constFirst(), QStringLiteral("module")}, printFormat);
}

// titles needs two entries, the left side's name first.
int DiffCommand::compare(const ModuleConfig &left, const ModuleConfig &right, const QStringList &titles,
                         TextTable::Format format)
{
    const QVector<ConfigDiff::Difference> differences = ConfigDiff::compare(left, right);
    ReportPrinter::differences(differences, titles.at(0), titles.at(1), format);
    return differences.isEmpty() ? ExitDone : ExitDifferences;
}
