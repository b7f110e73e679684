/*
 * Leads the program's arguments to one command and returns its exit code. run() first takes off
 * the history option, answers help and version, and looks the next word up among the commands;
 * runCommand() then lets the command declare its options, parses them, hands over the values and
 * runs it. The set owns the command objects, and the same list serves the lookup, the overview and
 * the spelling hints. A chosen history path goes into ChangeHistory, where it holds for the rest
 * of the process.
 */
#include "commandset.h"

#include "applycommand.h"
#include "backupcommand.h"
#include "changehistory.h"
#include "commandparser.h"
#include "console.h"
#include "diffcommand.h"
#include "errorreport.h"
#include "exitcode.h"
#include "historycommand.h"
#include "prj/document/closestname.h"
#include "readcommand.h"
#include "restartcommand.h"
#include "restorecommand.h"
#include "scancommand.h"
#include "searchcommand.h"
#include "setcommand.h"
#include "textwrap.h"
#include "traceoptions.h"

#include <QCoreApplication>

namespace {

const char kOverview[] =
    "Reads, backs up, restores, sets and verifies the configuration of communication modules, on the\n"
    "Ethernet segment (UDP broadcast, --uid UID) or on a serial line (--serial PORT --address A).\n"
    "Results for people go to standard output (machine formats with --format), errors and progress to\n"
    "standard error. Configuration files are JSON (\"format\": 1) with keys in a fixed order.\n";

const char kClosing[] =
    "\nconfdevctl help COMMAND (or confdevctl COMMAND --help) gives a command's options and examples;\n"
    "--version (-V) the version. Neither opens a port or a file, nor sends anything.\n"
    "Every write to a module and every restart is recorded in the history (a file, or a team's\n"
    "PostgreSQL database).\n"
    "With the file llog/llog in the working folder a diagnostic log is written to llog/ "
    "(never a secret).\n\n";

const char kUsage[] = "Usage: confdevctl [--history FILE] [--trace] [--trace-file FILE] COMMAND [options]";
// Where a wrapped usage line goes on: under the first option.
const int kUsageIndent = 18;
const char kHistoryOption[] = "--history";
// Where the command summaries start in the overview.
const int kSummaryColumn = 11;

// For errors met before a command is known: the command name is empty and the reader is sent to
// the program's own help.
int usageError(const QString &message)
{
    ErrorReport::error(QString(), message + QStringLiteral(" (see confdevctl --help)"));
    return ExitInvalidInput;
}

int printVersion()
{
    Console::out() << "confdevctl " << QCoreApplication::applicationVersion() << '\n';
    Console::out().flush();
    return ExitDone;
}

QString usage(int width)
{
    return TextWrap::fill(QLatin1String(kUsage), kUsageIndent, 0, width);
}

bool isHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

bool isVersion(const QString &argument)
{
    return argument == QLatin1String("--version") || argument == QLatin1String("-V");
}

} // namespace

CommandSet::CommandSet(std::function<void(const QString &command)> starting) : starting(std::move(starting))
{
    // The order here is the order in which the overview and the short usage list the commands. A
    // command has to be added here to be found at all.
    commands.push_back(std::make_unique<SearchCommand>());
    commands.push_back(std::make_unique<ReadCommand>());
    commands.push_back(std::make_unique<BackupCommand>());
    commands.push_back(std::make_unique<RestoreCommand>());
    commands.push_back(std::make_unique<DiffCommand>());
    commands.push_back(std::make_unique<SetCommand>());
    commands.push_back(std::make_unique<ApplyCommand>());
    commands.push_back(std::make_unique<RestartCommand>());
    commands.push_back(std::make_unique<HistoryCommand>());
    commands.push_back(std::make_unique<ScanCommand>());
}

// The options of the program as a whole come before the command.
int CommandSet::run(const QStringList &arguments)
{
    // value() gives an empty string when there are no arguments, where at() would be out of range;
    // the test for an empty first argument below relies on it.
    const QString first = arguments.value(0);
    if (first == QLatin1String(kHistoryOption)) {
        // Covers a missing file as well as an empty one, so "--history" at the end and
        // "--history=" both end here.
        if (arguments.value(1).isEmpty()) {
            return usageError(QStringLiteral("--history needs a file"));
        }
        ChangeHistory::choosePath(arguments.at(1));
        // The rest is handled as if the option had not been there, so a second --history is
        // accepted and replaces the first.
        return run(arguments.mid(2));
    }
    if (first.startsWith(QLatin1String(kHistoryOption) + QLatin1Char('='))) {
        // Rewrites the joined form as two arguments and starts again: "--history=a.sqlite backup"
        // becomes "--history", "a.sqlite", "backup". The option has 9 characters, so the file
        // starts at position 10, after the equals sign.
        return run(QStringList{QLatin1String(kHistoryOption), first.mid(int(qstrlen(kHistoryOption)) + 1)} +
                   arguments.mid(1));
    }
    if (first.isEmpty()) {
        return shortUsage();
    }
    if (first == QLatin1String("help")) {
        // Only the first name after help is used; further words are ignored.
        return arguments.size() > 1 ? help(arguments.at(1)) : help(QString());
    }
    if (isHelp(first)) {
        return help(QString());
    }
    if (isVersion(first)) {
        return printVersion();
    }
    // The options that run() knows have been handled above, so a leading dash here means an
    // unknown one. Without this test it would be reported as an unknown command.
    if (first.startsWith(QLatin1Char('-'))) {
        // The dashes are cut off because the names it is compared with have none: "--verson" is
        // looked up as "verson".
        const QString name = first.mid(first.startsWith(QLatin1String("--")) ? 2 : 1);
        return usageError(
            QStringLiteral("unknown option %1").arg(first) +
            ClosestName::hint(name,
                              {QStringLiteral("history"), QStringLiteral("help"), QStringLiteral("version")},
                              QStringLiteral("--")));
    }
    CtlCommand *command = find(first);
    if (!command) {
        return unknownCommand(first);
    }
    return runCommand(*command, arguments.mid(1));
}

// Compares the whole name, case included. The pointer stays owned by the set and is null when no
// command matches.
CtlCommand *CommandSet::find(const QString &name) const
{
    for (const auto &command : commands) {
        if (command->name() == name) {
            return command.get();
        }
    }
    return nullptr;
}

QStringList CommandSet::names() const
{
    QStringList all;
    for (const auto &command : commands) {
        all.append(command->name());
    }
    return all;
}

// Help and version are answered before the command takes anything: they
// open nothing and send nothing, whatever else the arguments say.
int CommandSet::runCommand(CtlCommand &command, const QStringList &arguments) const
{
    CommandParser parser(command.name());
    // Has to come before parse(), which would otherwise refuse the command's own options as
    // unknown.
    command.declare(parser);
    QString error;
    switch (parser.parse(arguments, &error)) {
    case CommandParser::Outcome::Help:
        Console::out() << parser.helpText(command.description(), Console::helpWidth());
        Console::out().flush();
        return ExitDone;
    case CommandParser::Outcome::Version:
        return printVersion();
    case CommandParser::Outcome::UsageError:
        return parser.usageError(error);
    case CommandParser::Outcome::Run:
        break;
    }
    // Parsing has only checked the form of the arguments; here the command checks the values and
    // may still refuse them, with the same kind of usage error.
    if (!command.take(parser, &error)) {
        return parser.usageError(error);
    }
    // Reached only when the command is really going to run, so help, version and usage errors do
    // not trigger the callback. It must hold a function, since calling an empty std::function
    // throws.
    starting(command.name());
    return command.run();
}

// An empty name (or help itself): the overview.
int CommandSet::help(const QString &commandName) const
{
    if (commandName.isEmpty() || commandName == QLatin1String("help")) {
        printOverview();
        return ExitDone;
    }
    CtlCommand *command = find(commandName);
    if (!command) {
        return unknownCommand(commandName);
    }
    // Goes the same way as "COMMAND --help", so both show the same text; parse() answers Help and
    // the command is neither given values nor run.
    return runCommand(*command, {QStringLiteral("--help")});
}

int CommandSet::unknownCommand(const QString &name) const
{
    return usageError(QStringLiteral("unknown command %1").arg(name) + ClosestName::hint(name, names()));
}

int CommandSet::shortUsage() const
{
    // Giving no command counts as a usage error, so this goes to standard error with
    // ExitInvalidInput, while the overview that was asked for goes to standard output with
    // ExitDone.
    QTextStream &err = Console::err();
    err << usage(Console::helpWidth()) << "\n"
        << "Commands: " << names().join(QStringLiteral(", ")) << ".\n"
        << "confdevctl --help tells more; confdevctl help COMMAND gives a command's options.\n";
    err.flush();
    return ExitInvalidInput;
}

void CommandSet::printOverview() const
{
    // Taken once, so that all parts of the overview are wrapped to the same width.
    const int width = Console::helpWidth();
    QTextStream &out = Console::out();
    out << usage(width) << "\n\n" << TextWrap::paragraphs(QLatin1String(kOverview), width) << "\nCommands:\n";
    for (const auto &command : commands) {
        out << TextWrap::entry(QStringLiteral("  ") + command->name(), command->summary(), kSummaryColumn,
                               width);
    }
    out << "\nTrace options (with any command):\n" << TraceOptions::help(width);
    out << TextWrap::paragraphs(QLatin1String(kClosing) + QLatin1String(kHistoryFileHelp) +
                                    QStringLiteral("\n\n") + QLatin1String(kExitCodesHelp),
                                width)
        << '\n';
    out.flush();
}
