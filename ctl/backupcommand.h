#pragma once

#include "ctlcommand.h"

// confdevctl backup --out DIR [--include-secrets] [--wait MS] [--rounds N]
class BackupCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("backup"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
