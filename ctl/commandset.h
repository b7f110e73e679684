#pragma once

#include "ctlcommand.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Every command of confdevctl, the overview that names them, and the way
// from the arguments to a command's run: the program's own options, help and
// version, the command's parsing, then its run.
class CommandSet
{
public:
    // starting: called once a command is about to run, after its arguments
    // were taken (never for help, version or a usage error).
    explicit CommandSet(std::function<void(const QString &command)> starting);

    // Runs the command the first argument names; the exit code.
    int run(const QStringList &arguments);

private:
    CtlCommand *find(const QString &name) const;
    QStringList names() const;
    int runCommand(CtlCommand &command, const QStringList &arguments) const;
    int help(const QString &commandName) const;
    int unknownCommand(const QString &name) const;
    void printOverview() const;
    int shortUsage() const;

    std::function<void(const QString &command)> starting;
    std::vector<std::unique_ptr<CtlCommand>> commands;
};
