#pragma once

#include "ctlcommand.h"

// confdevctl scan --serial PORT: the modules on a serial line, whatever
// their address and rate.
class ScanCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("scan"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
