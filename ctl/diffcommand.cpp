#include "diffcommand.h"

#include "commandparser.h"
#include "exitcode.h"
#include "formatoption.h"
#include "modulesession.h"
#include "prj/config/configdiff.h"
#include "prj/config/moduleconfigjson.h"
#include "reportprinter.h"
#include "targetoptions.h"
#include "texttable.h"

namespace {

const char kSummary[] = "compare a configuration file with a module (or another file)";

QString description()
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

bool loadDocument(const QString &command, const QString &path, ModuleConfig *config)
{
    QVector<ConfigProblem> problems;
    if (ModuleConfigJson::load(path, config, &problems)) {
        return true;
    }
    ReportPrinter::problems(problems);
    ReportPrinter::error(command, QStringLiteral("%1 is not a configuration this program reads").arg(path));
    return false;
}

} // namespace

QString DiffCommand::summary() const
{
    return QLatin1String(kSummary);
}

int DiffCommand::run(const QStringList &arguments)
{
    CommandParser command(name(), description());
    TargetOptions targetOptions;
    targetOptions.addTo(command);
    const FormatOption format({QStringLiteral("table"), QStringLiteral("json")});
    format.addTo(command);
    command.parser().addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The configuration file."));
    command.parser().addPositionalArgument(QStringLiteral("FILE2"),
                                           QStringLiteral("A second file instead of a module."),
                                           QStringLiteral("[FILE2]"));
    TextTable::Format printFormat = TextTable::Format::Table;
    int result = command.parse(arguments);
    if (result < 0) {
        result = format.read(command, &printFormat);
    }
    if (result >= 0) {
        return result;
    }
    const QStringList files = command.parser().positionalArguments();
    const bool twoFiles = files.size() == 2;
    if (files.isEmpty() || files.size() > 2 || twoFiles == targetOptions.given(command)) {
        return command.usageError(
            QStringLiteral("compare FILE with a module (--uid or --serial) or with FILE2"));
    }
    ModuleConfig left;
    if (!loadDocument(name(), files.constFirst(), &left)) {
        return ExitInvalidInput;
    }
    ModuleConfig right;
    if (twoFiles) {
        if (!loadDocument(name(), files.at(1), &right)) {
            return ExitInvalidInput;
        }
        return compare(left, right, files, printFormat);
    }
    LinkTarget target;
    ModuleChannel::Timing timing;
    QString error;
    if (!targetOptions.read(command, &target, &error) ||
        !targetOptions.timing(command, target, &timing, &error)) {
        return command.usageError(error);
    }
    ModuleSession session(name(), target, timing);
    result = session.openAndRead(&right);
    if (result != ExitDone) {
        return result;
    }
    if (!left.device.uid.isEmpty() && left.device.uid != right.device.uid) {
        ReportPrinter::notes({QStringLiteral("the file describes module %1, compared with %2")
                                  .arg(left.device.uid, right.device.uid)});
    }
    return compare(left, right, {files.constFirst(), QStringLiteral("module")}, printFormat);
}

int DiffCommand::compare(const ModuleConfig &left, const ModuleConfig &right, const QStringList &titles,
                         TextTable::Format format)
{
    const QVector<ConfigDiff::Difference> differences = ConfigDiff::compare(left, right);
    ReportPrinter::differences(differences, titles.at(0), titles.at(1), format);
    return differences.isEmpty() ? ExitDone : ExitDifferences;
}
