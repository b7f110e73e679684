#pragma once

#include "ctlcommand.h"
#include "prj/document/moduleconfigjson.h"

#include <QDir>

class SegmentScan;

// confdevctl backup --out DIR [--include-secrets] [--wait MS] [--rounds N]
class BackupCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("backup"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;

private:
    static int saveAll(SegmentScan &scan, const QDir &folder, ModuleConfigJson::Secrets secrets);
};
