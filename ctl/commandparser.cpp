#include "commandparser.h"

#include "console.h"
#include "errorreport.h"
#include "exitcode.h"

namespace {
const char kProgram[] = "confdevctl";
} // namespace

CommandParser::CommandParser(const QString &command, const QString &description) : command(command)
{
    lineParser.setApplicationDescription(description);
    lineParser.addHelpOption();
}

int CommandParser::parse(const QStringList &arguments)
{
    if (!lineParser.parse(QStringList{QLatin1String(kProgram)} + arguments)) {
        return usageError(lineParser.errorText());
    }
    if (lineParser.isSet(QStringLiteral("help"))) {
        Console::out() << helpText();
        Console::out().flush();
        return ExitDone;
    }
    return -1;
}

// The parser's usage line names the program as it was started; the
// command's usage line names the command too.
QString CommandParser::helpText() const
{
    const QString help = lineParser.helpText();
    const int lineEnd = help.indexOf(QLatin1Char('\n'));
    const QString usage = help.left(lineEnd);
    const int afterProgram = usage.indexOf(QLatin1Char(' '), usage.indexOf(QLatin1Char(' ')) + 1);
    const QString rest = afterProgram < 0 ? QString() : usage.mid(afterProgram);
    return QStringLiteral("Usage: %1 %2").arg(QLatin1String(kProgram), command) + rest + help.mid(lineEnd);
}

int CommandParser::usageError(const QString &message) const
{
    ErrorReport::error(
        command, QStringLiteral("%1 (see %2 %3 --help)").arg(message, QLatin1String(kProgram), command));
    return ExitInvalidInput;
}

bool CommandParser::number(const QCommandLineOption &option, int lowest, int highest, int *value,
                           QString *error) const
{
    if (!lineParser.isSet(option)) {
        return true;
    }
    bool ok = false;
    const int given = lineParser.value(option).toInt(&ok);
    if (!ok || given < lowest || given > highest) {
        *error = QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                     .arg(option.names().constFirst())
                     .arg(lowest)
                     .arg(highest)
                     .arg(lineParser.value(option));
        return false;
    }
    *value = given;
    return true;
}
