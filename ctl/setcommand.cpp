/*
 * Builds a configuration document from key=value arguments and hands it to the shared apply
 * procedure. take() must come before run(), as it keeps the arguments, the target and the
 * procedure's options in members. run() checks the assignments before the procedure starts, so a
 * bad one ends the command with no link opened.
 */
#include "setcommand.h"

#include "applyprocedure.h"
#include "commandparser.h"
#include "errorreport.h"
#include "exitcode.h"
#include "prj/document/assignmentdocument.h"
#include "reportprinter.h"
#include "targetoptions.h"

namespace {

const char kSummary[] = "change fields of a module (key=value), verified";

// The keys and the target help are asked of AssignmentDocument and TargetOptions when the text is
// built, so this text holds no second list to keep in step.
QString commandDescription()
{
    return QStringLiteral(
               "Changes single fields of a module. The keys are the paths of the configuration file; each "
               "value\n"
               "is checked as a file's would be, and on any error nothing is sent. The module is read, the\n"
               "blocks that change are written with their commits, read back and compared field by field.\n"
               "--restart asks for the restart that makes them take effect, once everything is verified.\n"
               "An IP address no module can have (0.0.0.0, 255.255.255.255, 127.x, 224.0.0.0/4,\n"
               "240.0.0.0/4, the network or broadcast address of its subnet) is an error, and so is a mask\n"
               "that is not contiguous ones or is 0.0.0.0. Over Ethernet, a new IP address or MQTT client\n"
               "id is first held against the other modules on the segment, as apply does, unless\n"
               "--allow-duplicates.\n\n"
               "Keys: ") +
           AssignmentDocument::allKeys() + QStringLiteral("\n\n") + TargetOptions::help() +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl set --uid a41ca55897ee36281c054e72 \\\n"
                          "      eth.ip=192.168.1.30 mqtt.clientId=line-7\n"
                          "  confdevctl set --serial /dev/ttyUSB0 --address 1 uart.address=7 --restart\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString SetCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString SetCommand::description() const
{
    return commandDescription();
}

void SetCommand::declare(CommandParser &parser)
{
    targetOptions.addTo(parser);
    procedure.addOptionsTo(parser);
    parser.addPositional(QStringLiteral("key=value"), QStringLiteral("Fields to set."),
                         QStringLiteral("key=value..."));
    // From one argument upwards: without an assignment there would be nothing to set.
    parser.takePositional(1, CommandParser::kAnyNumber);
}

bool SetCommand::take(const CommandParser &parsed, QString *error)
{
    // Kept as raw text. Keys and values are checked in run(), so a bad one is listed as a problem
    // and ends with ExitInvalidInput, not as a failure of take().
    assignments = parsed.positional();
    return targetOptions.take(parsed, error) && procedure.take(parsed, error);
}

int SetCommand::run()
{
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    if (!AssignmentDocument::make(assignments, &document, &problems)) {
        ReportPrinter::problems(problems);
        ErrorReport::error(name(), QStringLiteral("nothing sent"));
        return ExitInvalidInput;
    }
    // The exit code from here on is the procedure's own.
    return procedure.run(targetOptions.target(), targetOptions.timing(), document);
}
