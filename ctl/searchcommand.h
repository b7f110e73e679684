#pragma once

#include "ctlcommand.h"
#include "prj/document/moduleconfig.h"
#include "texttable.h"

#include <QMap>
#include <QVector>

// confdevctl search [--wait MS] [--rounds N] [--format table|json|csv]
class SearchCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("search"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;

private:
    // details: what each module's own blocks said, by uid (missing when they could not be read).
    static void print(const QVector<ModuleConfig::Device> &modules,
                      const QMap<QString, ModuleConfig> &details, TextTable::Format format);
};
