/*
 * Reads one module's configuration and either prints it or saves it to a file. take() settles the
 * target, the format and the file before run() touches the module; run() then checks the file,
 * opens a session, reads, and hands the result to save() or print(). Each failure is reported
 * where it happens and becomes the exit code. What is printed and what is saved differ in one
 * rule: secrets can reach a file when asked for, but not standard output.
 */
#include "readcommand.h"

#include "commandparser.h"
#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "formatoption.h"
#include "modulesession.h"
#include "outputfile.h"
#include "prj/document/moduleconfigjson.h"
#include "reportprinter.h"
#include "targetoptions.h"
#include "texttable.h"

namespace {

const char kSummary[] = "read one module's whole configuration, printed or saved";

QString commandDescription()
{
    return QStringLiteral("Reads one module's whole configuration: its device information, then the blocks "
                          "its interfaces\n"
                          "announce (serial port, CAN, Ethernet, MQTT), the same reads in the same order as "
                          "the window.\n"
                          "Printed as a table, or as the configuration file with --format json; --out FILE "
                          "saves the file\n"
                          "(JSON, \"format\": 1, written atomically). Secrets (the MQTT password, the Aliyun "
                          "device secret)\n"
                          "are never printed; a file holds them only with --include-secrets.\n\n") +
           TargetOptions::help() +
           QStringLiteral(
               "\n\nExamples:\n"
               "  confdevctl read --uid a41ca55897ee36281c054e72\n"
               "  confdevctl read --serial /dev/ttyUSB0 --baud 9600 --address 1 --out unit7.json\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString ReadCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString ReadCommand::description() const
{
    return commandDescription();
}

void ReadCommand::declare(CommandParser &parser)
{
    targetOptions.addTo(parser);
    parser.addOptions({out, secrets});
    format.addTo(parser);
}

// The file options cannot fail here and are stored first; the result hangs on the target and the
// format. The target is read first, so when both are wrong its error is the one told.
bool ReadCommand::take(const CommandParser &parsed, QString *error)
{
    // Kept apart from the path, so that run() decides by whether --out was given and not by what
    // it names.
    saveToFile = parsed.parser().isSet(out);
    outPath = parsed.parser().value(out);
    // Leaving secrets out is the default, and the choice reaches only save(): with printed output
    // --include-secrets changes nothing.
    fileSecrets = parsed.parser().isSet(secrets) ? ModuleConfigJson::Secrets::Include
                                                 : ModuleConfigJson::Secrets::LeaveOut;
    return targetOptions.take(parsed, error) && format.read(parsed, &printFormat, error);
}

int ReadCommand::run()
{
    QString why;
    // Checked before the port is opened, so that a path that cannot be written costs no exchange
    // with the module.
    if (saveToFile && !OutputFile::canWrite(outPath, &why)) {
        ErrorReport::error(name(), ErrorReport::fileNotUsable(QStringLiteral("write"), outPath, why));
        return ExitFileUnusable;
    }
    // Lives to the end of run(), so every return below closes the link through its destructor.
    ModuleSession session(name(), targetOptions.target(), targetOptions.timing());
    ModuleConfig config;
    const int result = session.openAndRead(&config);
    if (result != ExitDone) {
        // The session has already told why on standard error; a second message here would repeat
        // it. config is not filled in this case.
        return result;
    }
    // Saving replaces printing, and the file is JSON whatever --format says.
    if (saveToFile) {
        return save(config, outPath, fileSecrets);
    }
    print(config, printFormat);
    return ExitDone;
}

int ReadCommand::save(const ModuleConfig &config, const QString &path,
                      ModuleConfigJson::Secrets secrets) const
{
    QString error;
    // The earlier check does not make this one needless: the disk may be full or the folder
    // changed since then.
    if (!ModuleConfigJson::save(path, ModuleConfigJson::write(config, secrets), &error)) {
        ErrorReport::error(name(), ErrorReport::fileNotUsable(QStringLiteral("write"), path, error));
        return ExitFileUnusable;
    }
    // The confirmation goes to standard error, which leaves standard output empty when the
    // configuration is saved.
    Console::err() << "saved " << config.device.uid << " to " << path << '\n';
    Console::err().flush();
    return ExitDone;
}

// Secrets are never printed, whatever the file would hold.
void ReadCommand::print(const ModuleConfig &config, TextTable::Format format)
{
    // Printed JSON comes from the same writer as the saved file, so without --include-secrets both
    // have the same content.
    if (format == TextTable::Format::Json) {
        Console::out() << QString::fromUtf8(
            ModuleConfigJson::write(config, ModuleConfigJson::Secrets::LeaveOut));
        Console::out().flush();
        return;
    }
    // Formats other than JSON end here.
    ReportPrinter::configuration(config);
}
