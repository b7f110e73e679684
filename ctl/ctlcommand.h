#pragma once

#include <QString>

class CommandParser;

// One command of confdevctl. It declares its options and positional
// arguments; the command set parses them (help, version and usage errors
// are the set's), hands the parsed values to take, and only then runs it.
// Nothing before run opens a port, a socket or a file.
class CtlCommand
{
public:
    virtual ~CtlCommand() = default;

    virtual QString name() const = 0;
    // A line for the overview.
    virtual QString summary() const = 0;
    // What its --help says before the arguments and options.
    virtual QString description() const = 0;

    virtual void declare(CommandParser &parser) = 0;
    // Keeps the parsed values for run, checking what the parser cannot;
    // false with the usage error in *error.
    virtual bool take(const CommandParser &parsed, QString *error) = 0;
    // The exit code.
    virtual int run() = 0;
};
