#pragma once

#include "ctlcommand.h"

// confdevctl search [--wait MS] [--rounds N] [--format table|json|csv]
class SearchCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("search"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
