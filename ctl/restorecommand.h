#pragma once

#include "ctlcommand.h"

// confdevctl restore FILE TARGET [--restart]
class RestoreCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("restore"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
