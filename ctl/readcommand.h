#pragma once

#include "ctlcommand.h"

// confdevctl read TARGET [--out FILE] [--include-secrets] [--format table|json]
class ReadCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("read"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
