#pragma once

#include "ctlcommand.h"

// confdevctl set TARGET key=value... [--restart]
class SetCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("set"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
