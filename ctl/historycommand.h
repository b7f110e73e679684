#pragma once

#include "ctlcommand.h"

// confdevctl history [--uid UID] [--since DATE] [--format table|csv|json]
class HistoryCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("history"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;
};
