/*
 * Writes a saved configuration file into a module. take() keeps the file path and lets the target
 * options and the apply procedure read their own options. run() loads the file into a document and
 * hands it, with target and timing, to the procedure, which does the rest and supplies the exit
 * code.
 */
#include "restorecommand.h"

#include "applyprocedure.h"
#include "commandparser.h"
#include "configfileinput.h"
#include "exitcode.h"
#include "targetoptions.h"

namespace {

const char kSummary[] = "write a configuration file into a module, only what differs, verified";

QString commandDescription()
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
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl restore backup/a41ca55897ee36281c054e72.json \\\n"
                          "      --uid a41ca55897ee36281c054e72\n"
                          "  confdevctl restore unit7.json --serial /dev/ttyUSB0 --address 1 --restart\n"
                          "  confdevctl restore unit7.json --uid b1d13748383ecf0431c137be \\\n"
                          "      --allow-duplicates\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString RestoreCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString RestoreCommand::description() const
{
    return commandDescription();
}

void RestoreCommand::declare(CommandParser &parser)
{
    targetOptions.addTo(parser);
    // The procedure registers its own options here and reads them back in take(), so both calls
    // are needed.
    procedure.addOptionsTo(parser);
    parser.addPositional(QStringLiteral("FILE"), QStringLiteral("The configuration file."));
    // Exactly one file is asked for, and take() relies on it.
    parser.takePositional(1, 1);
}

bool RestoreCommand::take(const CommandParser &parsed, QString *error)
{
    // constFirst() must not be called on an empty list; the limit set in declare() is what
    // guarantees an element.
    path = parsed.positional().constFirst();
    // The target options are read first, and if they fail the procedure's are not looked at, so
    // the error text stays that of the first failure.
    return targetOptions.take(parsed, error) && procedure.take(parsed, error);
}

int RestoreCommand::run()
{
    ModuleConfig document;
    const int result = ConfigFileInput::load(name(), path, &document);
    // A file that does not load ends the command here, before the procedure is given the target.
    if (result != ExitDone) {
        return result;
    }
    return procedure.run(targetOptions.target(), targetOptions.timing(), document);
}
