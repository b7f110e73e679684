#include "readcommand.h"

#include "console.h"
#include "exitcode.h"
#include "formatoption.h"
#include "modulesession.h"
#include "prj/config/moduleconfigjson.h"
#include "reportprinter.h"
#include "targetcommandline.h"
#include "targetoptions.h"
#include "texttable.h"

namespace {

const char kSummary[] = "read one module's whole configuration, printed or saved";

QString description()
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

int ReadCommand::run(const QStringList &arguments)
{
    TargetCommandLine line(name(), description());
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Save the configuration file here."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption secrets(
        QStringLiteral("include-secrets"),
        QStringLiteral("Put the MQTT password and the Aliyun device secret into the file."));
    const FormatOption format({QStringLiteral("table"), QStringLiteral("json")});
    line.command().parser().addOptions({out, secrets});
    format.addTo(line.command());
    TextTable::Format printFormat = TextTable::Format::Table;
    int result = line.parse(arguments, 0, 0);
    if (result < 0) {
        result = format.read(line.command(), &printFormat);
    }
    if (result >= 0) {
        return result;
    }
    ModuleSession session(name(), line.target(), line.timing());
    ModuleConfig config;
    result = session.openAndRead(&config);
    if (result != ExitDone) {
        return result;
    }
    const QCommandLineParser &parser = line.command().parser();
    if (parser.isSet(out)) {
        return save(config, parser.value(out),
                    parser.isSet(secrets) ? ModuleConfigJson::Secrets::Include
                                          : ModuleConfigJson::Secrets::LeaveOut);
    }
    print(config, printFormat);
    return ExitDone;
}

int ReadCommand::save(const ModuleConfig &config, const QString &path,
                      ModuleConfigJson::Secrets secrets) const
{
    QString error;
    if (!ModuleConfigJson::save(path, ModuleConfigJson::write(config, secrets), &error)) {
        ReportPrinter::error(name(), QStringLiteral("cannot write %1: %2").arg(path, error));
        return ExitInvalidInput;
    }
    Console::err() << "saved " << config.device.uid << " to " << path << '\n';
    Console::err().flush();
    return ExitDone;
}

// Secrets are never printed, whatever the file would hold.
void ReadCommand::print(const ModuleConfig &config, TextTable::Format format)
{
    if (format == TextTable::Format::Json) {
        Console::out() << QString::fromUtf8(
            ModuleConfigJson::write(config, ModuleConfigJson::Secrets::LeaveOut));
        Console::out().flush();
        return;
    }
    ReportPrinter::configuration(config);
}
