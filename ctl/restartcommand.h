#pragma once

#include "ctlcommand.h"

// confdevctl restart TARGET
class RestartCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("restart"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
