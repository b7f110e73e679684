/*
 * Asks one module to restart and notes the attempt in the change history. take() fills the target
 * options, run() opens a session from them, and the session's result code becomes the exit code. A
 * restart that was tried is recorded whether or not it was confirmed.
 */
#include "restartcommand.h"

#include "changehistory.h"
#include "commandparser.h"
#include "console.h"
#include "exitcode.h"
#include "interruptwatcher.h"
#include "modulesession.h"
#include "prj/history/historyrecorder.h"
#include "targetoptions.h"

namespace {

const char kSummary[] = "restart a module, so what was committed takes effect";

QString commandDescription()
{
    return QStringLiteral(
               "Asks a module to restart. What was committed takes effect then; the module is out\n"
               "of reach for a few seconds.\n\n") +
           TargetOptions::help() +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl restart --uid a41ca55897ee36281c054e72\n"
                          "  confdevctl restart --serial /dev/ttyUSB0 --address 7 --no-switch\n\n") +
           QLatin1String(kExitCodesHelp);
}

// Every result but ExitDone is recorded as not confirmed. The device entry carries only the uid
// from the target, since this command reads no device information.
void recordRestart(const LinkTarget &target, int result)
{
    ModuleConfig::Device device;
    device.uid = target.uid;
    const QString outcome = result == ExitDone ? QStringLiteral("done") : QStringLiteral("not confirmed");
    ChangeHistory::record({HistoryRecorder::fromRestart(ChangeHistory::stamp(target), device, outcome)});
}

} // namespace

QString RestartCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString RestartCommand::description() const
{
    return commandDescription();
}

void RestartCommand::declare(CommandParser &parser)
{
    targetOptions.addTo(parser);
}

bool RestartCommand::take(const CommandParser &parsed, QString *error)
{
    return targetOptions.take(parsed, error);
}

int RestartCommand::run()
{
    ModuleSession session(name(), targetOptions.target(), targetOptions.timing());
    int result = session.open();
    // If the session does not open, nothing is asked of the module and nothing is recorded; the
    // code from open() is returned as it is.
    if (result == ExitDone) {
        // An interrupt or a hang-up waits until the restart is recorded.
        const InterruptWatcher deferInterrupts;
        result = session.restart();
        recordRestart(targetOptions.target(), result);
    }
    // Tested again because restart() has replaced the result in the meantime.
    if (result == ExitDone) {
        Console::out() << "restart confirmed by the module\n";
        Console::out().flush();
    }
    return result;
}
