#pragma once

#include "ctlcommand.h"
#include "formatoption.h"
#include "prj/session/serialscanplan.h"
#include "texttable.h"

// confdevctl scan --serial PORT: the modules on a serial line, whatever
// their address and rate.
class ScanCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("scan"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    FormatOption format{{QStringLiteral("table"), QStringLiteral("json"), QStringLiteral("csv")}};
    TextTable::Format printFormat = TextTable::Format::Table;
    SerialScanPlan plan;
};
