#pragma once

#include "ctlcommand.h"
#include "prj/config/configproblem.h"
#include "prj/config/moduleconfig.h"

// confdevctl set TARGET key=value... [--restart]
class SetCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("set"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;

    // The document that `key=value` assignments make: the fields named, and
    // every other field of their blocks left out. False with the problems.
    static bool documentFrom(const QStringList &assignments, ModuleConfig *document,
                             QVector<ConfigProblem> *problems);
};
