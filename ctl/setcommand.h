/*
 * Declares the command that changes single fields of one module, leaving the work on the module to
 * its ApplyProcedure.
 */
#pragma once

#include "applyprocedure.h"
#include "ctlcommand.h"
#include "targetoptions.h"

#include <QStringList>

// confdevctl set TARGET key=value... [--restart]
class SetCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("set"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    TargetOptions targetOptions;
    // The virtual call is well defined here: the base is already built and name() uses no member.
    ApplyProcedure procedure{name()};
    QStringList assignments;
};
