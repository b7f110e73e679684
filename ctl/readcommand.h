#pragma once

#include "ctlcommand.h"
#include "prj/document/moduleconfig.h"
#include "prj/document/moduleconfigjson.h"
#include "texttable.h"

// confdevctl read TARGET [--out FILE] [--include-secrets] [--format table|json]
class ReadCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("read"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;

private:
    int save(const ModuleConfig &config, const QString &path, ModuleConfigJson::Secrets secrets) const;
    static void print(const ModuleConfig &config, TextTable::Format format);
};
