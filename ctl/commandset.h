#pragma once

#include "ctlcommand.h"

#include <QStringList>

#include <memory>
#include <vector>

// Every command of confdevctl, and the overview that names them.
class CommandSet
{
public:
    CommandSet();

    // Runs the command the first argument names; the exit code.
    int run(const QStringList &arguments);

private:
    void printOverview() const;

    std::vector<std::unique_ptr<CtlCommand>> commands;
};
