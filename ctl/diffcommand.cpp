#include "diffcommand.h"

#include "commandparser.h"
#include "exitcode.h"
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
           QLatin1String(TargetOptions::kHelp) +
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
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("table (default) or json."),
                                    QStringLiteral("F"), QStringLiteral("table"));
    command.parser().addOption(format);
    command.parser().addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The configuration file."));
    command.parser().addPositionalArgument(QStringLiteral("FILE2"),
                                           QStringLiteral("A second file instead of a module."),
                                           QStringLiteral("[FILE2]"));
    const int parsed = command.parse(arguments);
    if (parsed >= 0) {
        return parsed;
    }
    const QStringList files = command.parser().positionalArguments();
    const bool twoFiles = files.size() == 2;
    if (files.isEmpty() || files.size() > 2 || twoFiles == targetOptions.given(command)) {
        return command.usageError(
            QStringLiteral("compare FILE with a module (--uid or --serial) or with FILE2"));
    }
    TextTable::Format printFormat = TextTable::Format::Table;
    if (!TextTable::formatFromName(command.parser().value(format),
                                   {QStringLiteral("table"), QStringLiteral("json")}, &printFormat)) {
        return command.usageError(QStringLiteral("--format takes table or json"));
    }
    LinkTarget target;
    ModuleChannel::Timing timing;
    QString error;
    if (!twoFiles && (!targetOptions.read(command, &target, &error) ||
                      !targetOptions.timing(command, target, &timing, &error))) {
        return command.usageError(error);
    }
    ModuleConfig left;
    if (!loadDocument(name(), files.constFirst(), &left)) {
        return ExitInvalidInput;
    }
    ModuleConfig right;
    QString rightTitle = files.value(1);
    if (twoFiles && !loadDocument(name(), files.at(1), &right)) {
        return ExitInvalidInput;
    }
    if (!twoFiles) {
        ModuleSession session(target, timing);
        if (!session.open(&error)) {
            ReportPrinter::error(name(), error);
            return ExitPortUnavailable;
        }
        ExchangeFailure failure;
        if (!session.readModule(&right, &failure)) {
            ReportPrinter::error(name(), QStringLiteral("module not answering: ") + failure.text());
            return ExitNotAnswering;
        }
        rightTitle = QStringLiteral("module");
        if (!left.device.uid.isEmpty() && left.device.uid != right.device.uid) {
            ReportPrinter::notes({QStringLiteral("the file describes module %1, compared with %2")
                                      .arg(left.device.uid, right.device.uid)});
        }
    }
    const QVector<ConfigDiff::Difference> differences = ConfigDiff::compare(left, right);
    ReportPrinter::differences(differences, files.constFirst(), rightTitle, printFormat);
    return differences.isEmpty() ? ExitDone : ExitDifferences;
}
