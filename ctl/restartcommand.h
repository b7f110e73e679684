/*
 * Declares the restart command, whose only state is the target options: declare() registers them,
 * take() fills them and run() needs them filled.
 */
#pragma once

#include "ctlcommand.h"
#include "targetoptions.h"

// confdevctl restart TARGET
class RestartCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("restart"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    TargetOptions targetOptions;
};
