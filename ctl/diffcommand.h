#pragma once

#include "ctlcommand.h"

// confdevctl diff FILE (TARGET | FILE2) [--format table|json]
class DiffCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("diff"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
