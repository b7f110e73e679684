#include "restartcommand.h"

#include "commandparser.h"
#include "console.h"
#include "exitcode.h"
#include "modulesession.h"
#include "reportprinter.h"
#include "targetoptions.h"

namespace {

const char kSummary[] = "restart a module, so what was committed takes effect";

QString description()
{
    return QStringLiteral(
               "Asks a module to restart. What was committed takes effect then; the module is out\n"
               "of reach for a few seconds.\n\n") +
           QLatin1String(TargetOptions::kHelp) +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl restart --uid a41ca55897ee36281c054e72\n"
                          "  confdevctl restart --serial /dev/ttyUSB0 --address 7 --no-switch\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString RestartCommand::summary() const
{
    return QLatin1String(kSummary);
}

int RestartCommand::run(const QStringList &arguments)
{
    CommandParser command(name(), description());
    TargetOptions targetOptions;
    targetOptions.addTo(command);
    const int parsed = command.parse(arguments);
    if (parsed >= 0) {
        return parsed;
    }
    if (!command.parser().positionalArguments().isEmpty()) {
        return command.usageError(QStringLiteral("unexpected argument %1")
                                      .arg(command.parser().positionalArguments().constFirst()));
    }
    LinkTarget target;
    ModuleChannel::Timing timing;
    QString error;
    if (!targetOptions.read(command, &target, &error) ||
        !targetOptions.timing(command, target, &timing, &error)) {
        return command.usageError(error);
    }
    ModuleSession session(target, timing);
    if (!session.open(&error)) {
        ReportPrinter::error(name(), error);
        return ExitPortUnavailable;
    }
    ExchangeFailure failure;
    if (!session.restart(&failure)) {
        ReportPrinter::error(name(), QStringLiteral("module not answering: ") + failure.text());
        return ExitNotAnswering;
    }
    Console::out() << "restart confirmed by the module\n";
    Console::out().flush();
    return ExitDone;
}
