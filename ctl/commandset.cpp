#include "commandset.h"

#include "applycommand.h"
#include "backupcommand.h"
#include "changehistory.h"
#include "console.h"
#include "diffcommand.h"
#include "exitcode.h"
#include "historycommand.h"
#include "readcommand.h"
#include "restartcommand.h"
#include "restorecommand.h"
#include "searchcommand.h"
#include "setcommand.h"
#include "traceoptions.h"

#include <QCoreApplication>

namespace {

const char kOverview[] =
    "Usage: confdevctl [--history FILE] [--trace] [--trace-file FILE] COMMAND [options]\n\n"
    "Reads, backs up, restores, sets and verifies the configuration of communication modules, on the\n"
    "Ethernet segment (UDP broadcast, --uid UID) or on a serial line (--serial PORT --address A).\n"
    "Results for people go to standard output (machine formats with --format), errors and progress to\n"
    "standard error. Configuration files are JSON (\"format\": 1) with keys in a fixed order.\n\n"
    "Commands:\n";

const char kClosing[] = "\nconfdevctl COMMAND --help gives a command's options and examples.\n"
                        "Every write to a module and every restart is recorded in the history file.\n"
                        "With the file llog/llog in the working folder a diagnostic log is written to llog/ "
                        "(never a secret).\n\n";

const char kHistoryOption[] = "--history";

int usageError(const QString &message)
{
    Console::err() << "confdevctl: " << message << " (see confdevctl --help)\n";
    Console::err().flush();
    return ExitInvalidInput;
}

} // namespace

CommandSet::CommandSet()
{
    commands.push_back(std::make_unique<SearchCommand>());
    commands.push_back(std::make_unique<ReadCommand>());
    commands.push_back(std::make_unique<BackupCommand>());
    commands.push_back(std::make_unique<RestoreCommand>());
    commands.push_back(std::make_unique<DiffCommand>());
    commands.push_back(std::make_unique<SetCommand>());
    commands.push_back(std::make_unique<ApplyCommand>());
    commands.push_back(std::make_unique<RestartCommand>());
    commands.push_back(std::make_unique<HistoryCommand>());
}

// The options of the program as a whole come before the command.
int CommandSet::run(const QStringList &arguments)
{
    const QString first = arguments.value(0);
    if (first == QLatin1String(kHistoryOption)) {
        if (arguments.value(1).isEmpty()) {
            return usageError(QStringLiteral("--history needs a file"));
        }
        ChangeHistory::choosePath(arguments.at(1));
        return run(arguments.mid(2));
    }
    if (first.startsWith(QLatin1String(kHistoryOption) + QLatin1Char('='))) {
        return run(QStringList{QLatin1String(kHistoryOption), first.mid(int(qstrlen(kHistoryOption)) + 1)} +
                   arguments.mid(1));
    }
    if (first == QLatin1String("help") && arguments.size() > 1) {
        return run({arguments.at(1), QStringLiteral("--help")});
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        printOverview();
        return ExitDone;
    }
    if (first == QLatin1String("--version")) {
        Console::out() << "confdevctl " << QCoreApplication::applicationVersion() << '\n';
        Console::out().flush();
        return ExitDone;
    }
    for (const auto &command : commands) {
        if (command->name() == first) {
            return command->run(arguments.mid(1));
        }
    }
    return usageError(first.isEmpty() ? QStringLiteral("name a command")
                                      : QStringLiteral("unknown command %1").arg(first));
}

void CommandSet::printOverview() const
{
    QTextStream &out = Console::out();
    out << kOverview;
    for (const auto &command : commands) {
        out << "  " << command->name().leftJustified(9) << command->summary() << '\n';
    }
    out << "\nTrace options (with any command):\n" << TraceOptions::kHelp;
    out << kClosing << kHistoryFileHelp << "\n\n" << kExitCodesHelp << '\n';
    out.flush();
}
