#include "restorecommand.h"

#include "applyprocedure.h"
#include "exitcode.h"
#include "prj/config/moduleconfigjson.h"
#include "reportprinter.h"
#include "targetcommandline.h"
#include "targetoptions.h"

namespace {

const char kSummary[] = "write a configuration file into a module, only what differs, verified";

QString description()
{
    return QStringLiteral(
               "Writes a configuration file into a module. The file is checked first: on any error nothing "
               "is\n"
               "sent. The module is read, and only the blocks that differ from the file are written, each\n"
               "followed by the commit, then read back and compared field by field. Fields the file leaves "
               "out\n"
               "(the secrets of a file saved without --include-secrets) keep the module's own values.\n"
               "Clones onto another unit too: the file's identity (uid, model, MAC) is never written, with "
               "a\n"
               "note when it is not the target's; a file that configures an interface the target lacks is\n"
               "refused. Over Ethernet, a write that changes the module's IP address or MQTT client id is\n"
               "first held against the other modules on the segment (searched and read, as apply does):\n"
               "one that another module has is an error and nothing is written, unless --allow-duplicates.\n"
               "The new settings take effect after a restart: --restart asks for it once everything\n"
               "is verified.\n\n") +
           TargetOptions::help() +
           QStringLiteral(
               "\n\nExamples:\n"
               "  confdevctl restore backup/a41ca55897ee36281c054e72.json --uid a41ca55897ee36281c054e72\n"
               "  confdevctl restore unit7.json --serial /dev/ttyUSB0 --address 1 --restart\n"
               "  confdevctl restore unit7.json --uid b1d13748383ecf0431c137be --allow-duplicates\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString RestoreCommand::summary() const
{
    return QLatin1String(kSummary);
}

int RestoreCommand::run(const QStringList &arguments)
{
    TargetCommandLine line(name(), description());
    ApplyProcedure procedure(name());
    procedure.addOptionsTo(line.command());
    line.command().parser().addPositionalArgument(QStringLiteral("FILE"),
                                                  QStringLiteral("The configuration file."));
    int result = line.parse(arguments, 1, 1);
    if (result < 0) {
        result = procedure.readOptions(line.command());
    }
    if (result >= 0) {
        return result;
    }
    const QString path = line.positional().constFirst();
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    if (!ModuleConfigJson::load(path, &document, &problems)) {
        ReportPrinter::problems(problems);
        ReportPrinter::error(name(), QStringLiteral("%1 cannot be applied, nothing sent").arg(path));
        return ExitInvalidInput;
    }
    return procedure.run(line.target(), line.timing(), document);
}
