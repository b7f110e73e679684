/*
 * Parses the arguments of one command and writes its help and usage errors. A command first
 * declares its options and positional arguments, then parse() sorts the arguments into run, help,
 * version or usage error, and after that the values can be read. Each declaration is kept twice,
 * in the Qt parser for parsing and in lists of its own for the help text and the spelling hints.
 */
#include "commandparser.h"

#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "prj/document/closestname.h"
#include "textwrap.h"

namespace {

const char kProgram[] = "confdevctl";
// Where option descriptions start in the help.
const int kDescriptionColumn = 30;

QString optionTerm(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names()) {
        // Names of one letter get one dash and longer ones two, so h and help become "  -h,
        // --help"; a value name follows after a space, as in "  --out DIR".
        names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    QString term = QStringLiteral("  ") + names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) {
        term += QLatin1Char(' ') + option.valueName();
    }
    return term;
}

} // namespace

CommandParser::CommandParser(const QString &command)
    : command(command), helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Show this help and end; nothing is opened or sent.")),
      versionOption(QStringList{QStringLiteral("V"), QStringLiteral("version")},
                    QStringLiteral("Show the version and end."))
{
    // Added in the constructor, so these two stand first in the help, ahead of the command's own
    // options.
    addOptions({helpOption, versionOption});
}

void CommandParser::addOption(const QCommandLineOption &option)
{
    // Both lists need the option: one added to the Qt parser alone would work but be absent from
    // the help and the hints.
    lineParser.addOption(option);
    options.append(option);
}

void CommandParser::addOptions(const QList<QCommandLineOption> &added)
{
    for (const QCommandLineOption &option : added) {
        addOption(option);
    }
}

void CommandParser::addPositional(const QString &name, const QString &description, const QString &syntax)
{
    lineParser.addPositionalArgument(name, description, syntax);
    positionals.append({name, description, syntax.isEmpty() ? name : syntax});
}

void CommandParser::takePositional(int fewest, int most, const QString &missing)
{
    // Without a call to this method both limits stay 0, and a positional argument is refused as
    // unexpected.
    fewestPositional = fewest;
    mostPositional = most;
    missingPositional = missing;
}

CommandParser::Outcome CommandParser::parse(const QStringList &arguments, QString *error)
{
    // QCommandLineParser takes the first entry for the program's name and skips it, so one is put
    // in front. Its parse() reports failure to the caller, where process() would end the program.
    const bool parsed = lineParser.parse(QStringList{QLatin1String(kProgram)} + arguments);
    if (lineParser.isSet(helpOption)) {
        return Outcome::Help;
    }
    if (lineParser.isSet(versionOption)) {
        return Outcome::Version;
    }
    // Unknown options get a message with a spelling hint; other failures, such as an option
    // without its value, keep Qt's own text.
    if (!parsed) {
        *error = lineParser.unknownOptionNames().isEmpty() ? lineParser.errorText() : unknownOptionError();
        return Outcome::UsageError;
    }
    *error = positionalError();
    return error->isEmpty() ? Outcome::Run : Outcome::UsageError;
}

QString CommandParser::unknownOptionError() const
{
    // Only the first unknown option is named. The list must not be empty here, which parse()
    // checks before calling.
    const QString unknown = lineParser.unknownOptionNames().constFirst();
    QStringList longNames;
    for (const QCommandLineOption &option : options) {
        for (const QString &name : option.names()) {
            // Hints are written with two dashes, so one-letter names are left out.
            if (name.size() > 1) {
                longNames.append(name);
            }
        }
    }
    const QString shown = (unknown.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + unknown;
    return QStringLiteral("unknown option %1").arg(shown) +
           ClosestName::hint(unknown, longNames, QStringLiteral("--"));
}

QString CommandParser::positionalError() const
{
    const QStringList given = lineParser.positionalArguments();
    // Names the first argument beyond the limit: with at most 1 allowed and "a b" given, index 1
    // is "b".
    if (given.size() > mostPositional) {
        return QStringLiteral("unexpected argument %1").arg(given.at(mostPositional));
    }
    if (given.size() < fewestPositional) {
        return missingPositional.isEmpty() ? QStringLiteral("missing argument") : missingPositional;
    }
    return QString();
}

bool CommandParser::number(const QCommandLineOption &option, int lowest, int highest, int *value,
                           QString *error) const
{
    // An option that was not given is no error, and *value is left alone, so the caller's default
    // stands.
    if (!lineParser.isSet(option)) {
        return true;
    }
    bool ok = false;
    const int given = lineParser.value(option).toInt(&ok);
    // toInt() also clears ok for a number too large for an int. Both limits are allowed: for 1 to
    // 10, "10" passes while "11" and "x" are refused, and *value then stays as it was.
    if (!ok || given < lowest || given > highest) {
        *error = QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                     .arg(option.names().constLast())
                     .arg(lowest)
                     .arg(highest)
                     .arg(lineParser.value(option));
        return false;
    }
    *value = given;
    return true;
}

QString CommandParser::usageLine() const
{
    QString line = QStringLiteral("Usage: %1 %2 [options]").arg(QLatin1String(kProgram), command);
    for (const Positional &positional : positionals) {
        line += QLatin1Char(' ') + positional.syntax;
    }
    return line;
}

QString CommandParser::helpText(const QString &description, int width) const
{
    QString help = usageLine() + QStringLiteral("\n\n") + TextWrap::paragraphs(description, width) +
                   QStringLiteral("\n");
    if (!positionals.isEmpty()) {
        help += QStringLiteral("\nArguments:\n");
        for (const Positional &positional : positionals) {
            help += TextWrap::entry(QStringLiteral("  ") + positional.name, positional.description,
                                    kDescriptionColumn, width);
        }
    }
    help += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption &option : options) {
        help += TextWrap::entry(optionTerm(option), option.description(), kDescriptionColumn, width);
    }
    return help;
}

int CommandParser::usageError(const QString &message) const
{
    // For the command backup the message reads like "unknown option --foo (see confdevctl backup
    // --help)".
    ErrorReport::error(
        command, QStringLiteral("%1 (see %2 %3 --help)").arg(message, QLatin1String(kProgram), command));
    return ExitInvalidInput;
}
