#pragma once

#include "ctlcommand.h"
#include "prj/document/moduleconfig.h"
#include "texttable.h"

// confdevctl diff FILE (TARGET | FILE2) [--format table|json]
class DiffCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("diff"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;

private:
    // Titles: the two sides' names. The exit code: 0 equal, 1 not.
    static int compare(const ModuleConfig &left, const ModuleConfig &right, const QStringList &titles,
                       TextTable::Format format);
};
