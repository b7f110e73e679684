/*
 * Checks a command's line in stages, and the first that does not pass gives the exit code: the
 * parser's own checks, the number of positional arguments, then the module the options name.
 */
#include "targetcommandline.h"

TargetCommandLine::TargetCommandLine(const QString &command, const QString &description)
    : parser(command, description)
{
    options.addTo(parser);
}

int TargetCommandLine::parse(const QStringList &arguments, int fewestPositional, int mostPositional)
{
    const int parsed = parser.parse(arguments);
    if (parsed >= 0) {
        return parsed;
    }
    const QStringList given = positional();
    if (given.size() > mostPositional) {
        // With mostPositional 1 and two arguments given, at(1) is the first one too many.
        return parser.usageError(QStringLiteral("unexpected argument %1").arg(given.at(mostPositional)));
    }
    if (given.size() < fewestPositional) {
        return parser.usageError(QStringLiteral("missing argument"));
    }
    QString error;
    if (!options.read(parser, &where, &error) || !options.timing(parser, where, &requestTiming, &error)) {
        return parser.usageError(error);
    }
    return -1;
}
