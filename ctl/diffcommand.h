/*
 * Holds what the diff command keeps between take and run: the files, the target and the print
 * format. The target is filled in only when one file was named; otherwise the second file takes
 * its place.
 */
#pragma once

#include "ctlcommand.h"
#include "formatoption.h"
#include "prj/document/moduleconfig.h"
#include "targetoptions.h"
#include "texttable.h"

// confdevctl diff FILE (TARGET | FILE2) [--format table|json]
class DiffCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("diff"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    TargetOptions targetOptions;
    FormatOption format{QStringList{QStringLiteral("table"), QStringLiteral("json")}};
    TextTable::Format printFormat = TextTable::Format::Table;
    // One or two entries once take has succeeded; run reads the first without checking.
    QStringList files;

    // Titles: the two sides' names. The exit code: 0 equal, 1 not.
    static int compare(const ModuleConfig &left, const ModuleConfig &right, const QStringList &titles,
                       TextTable::Format format);
};
