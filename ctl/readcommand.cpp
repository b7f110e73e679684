#include "readcommand.h"

#include "commandparser.h"
#include "console.h"
#include "exitcode.h"
#include "modulesession.h"
#include "prj/config/moduleconfigjson.h"
#include "reportprinter.h"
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
           QLatin1String(TargetOptions::kHelp) +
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
    CommandParser command(name(), description());
    TargetOptions targetOptions;
    targetOptions.addTo(command);
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Save the configuration file here."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption secrets(
        QStringLiteral("include-secrets"),
        QStringLiteral("Put the MQTT password and the Aliyun device secret into the file."));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("table (default) or json."),
                                    QStringLiteral("F"), QStringLiteral("table"));
    command.parser().addOptions({out, secrets, format});
    const int parsed = command.parse(arguments);
    if (parsed >= 0) {
        return parsed;
    }
    LinkTarget target;
    ModuleChannel::Timing timing;
    QString error;
    TextTable::Format printFormat = TextTable::Format::Table;
    if (!command.parser().positionalArguments().isEmpty()) {
        return command.usageError(QStringLiteral("unexpected argument %1")
                                      .arg(command.parser().positionalArguments().constFirst()));
    }
    if (!targetOptions.read(command, &target, &error) ||
        !targetOptions.timing(command, target, &timing, &error)) {
        return command.usageError(error);
    }
    if (!TextTable::formatFromName(command.parser().value(format),
                                   {QStringLiteral("table"), QStringLiteral("json")}, &printFormat)) {
        return command.usageError(QStringLiteral("--format takes table or json"));
    }

    ModuleSession session(target, timing);
    if (!session.open(&error)) {
        ReportPrinter::error(name(), error);
        return ExitPortUnavailable;
    }
    ModuleConfig config;
    ExchangeFailure failure;
    if (!session.readModule(&config, &failure)) {
        ReportPrinter::error(name(), QStringLiteral("module not answering: ") + failure.text());
        return ExitNotAnswering;
    }
    if (command.parser().isSet(out)) {
        const auto policy = command.parser().isSet(secrets) ? ModuleConfigJson::Secrets::Include
                                                            : ModuleConfigJson::Secrets::LeaveOut;
        const QString path = command.parser().value(out);
        if (!ModuleConfigJson::save(path, ModuleConfigJson::write(config, policy), &error)) {
            ReportPrinter::error(name(), QStringLiteral("cannot write %1: %2").arg(path, error));
            return ExitInvalidInput;
        }
        Console::err() << "saved " << config.device.uid << " to " << path << '\n';
        Console::err().flush();
        return ExitDone;
    }
    if (printFormat == TextTable::Format::Json) {
        Console::out() << QString::fromUtf8(
            ModuleConfigJson::write(config, ModuleConfigJson::Secrets::LeaveOut));
        Console::out().flush();
    } else {
        ReportPrinter::configuration(config);
    }
    return ExitDone;
}
