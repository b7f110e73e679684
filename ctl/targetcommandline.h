#pragma once

#include "commandparser.h"
#include "prj/session/linktarget.h"
#include "prj/session/modulechannel.h"
#include "targetoptions.h"

#include <QString>
#include <QStringList>

// The command line of a command that talks to one module: its own options,
// the target options, and a count of positional arguments.
class TargetCommandLine
{
public:
    TargetCommandLine(const QString &command, const QString &description);

    CommandParser &command() { return parser; }
    // Parses, then reads the target and the timing. Returns -1 to go on;
    // otherwise the exit code to end with (help shown, or a usage error told).
    int parse(const QStringList &arguments, int fewestPositional, int mostPositional);

    const LinkTarget &target() const { return where; }
    const ModuleChannel::Timing &timing() const { return requestTiming; }
    QStringList positional() const { return parser.parser().positionalArguments(); }

private:
    CommandParser parser;
    TargetOptions options;
    LinkTarget where;
    ModuleChannel::Timing requestTiming;
};
