/*
 * Declares the restore command, which joins a file path, the target options and an apply
 * procedure.
 */
#pragma once

#include "applyprocedure.h"
#include "ctlcommand.h"
#include "targetoptions.h"

// confdevctl restore FILE TARGET [--restart]
class RestoreCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("restore"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    TargetOptions targetOptions;
    // name() is virtual, but during construction it resolves to this class's version, which
    // returns a literal and needs no member.
    ApplyProcedure procedure{name()};
    QString path;
};
