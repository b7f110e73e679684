#pragma once

#include <QString>
#include <QStringList>

// One command of confdevctl: its name, a line for the overview, and its run
// over the arguments after its name; the result is the exit code.
class CtlCommand
{
public:
    virtual ~CtlCommand() = default;

    virtual QString name() const = 0;
    virtual QString summary() const = 0;
    virtual int run(const QStringList &arguments) = 0;
};
