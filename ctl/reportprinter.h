#pragma once

#include "prj/session/applyreport.h"
#include "prj/document/configdiff.h"
#include "prj/document/configproblem.h"
#include "prj/session/exchangefailure.h"
#include "prj/document/moduleconfig.h"
#include "texttable.h"

#include <QString>
#include <QStringList>
#include <QVector>

// How the commands tell people what happened: results on standard output,
// errors, warnings and notes on standard error. Secrets never appear.
class ReportPrinter
{
public:
    static void problems(const QVector<ConfigProblem> &problems);
    static void notes(const QStringList &notes);

    // The configuration as field and value rows.
    static void configuration(const ModuleConfig &config);
    static void differences(const QVector<ConfigDiff::Difference> &differences, const QString &leftTitle,
                            const QString &rightTitle, TextTable::Format format);
    static void applyReport(const ApplyReport &report, TextTable::Format format);
    // 0 all went through; 1 a mismatch; 4 a block or the restart failed.
    static int exitCodeOf(const ApplyReport &report);
};
