#pragma once

#include "ctlcommand.h"
#include "prj/config/csvsheet.h"
#include "prj/config/moduleconfig.h"
#include "prj/config/restoreplan.h"
#include "prj/config/sheetplan.h"

#include <QMap>
#include <QString>

class SegmentScan;

// confdevctl apply SHEET.csv [--dry-run] [--report OUT.csv] [--restart] [--rounds N]
class ApplyCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("apply"); }
    QString summary() const override;
    int run(const QStringList &arguments) override;

    // Every module the search found, by uid, as it is now.
    static QMap<QString, ModuleConfig> readCurrent(SegmentScan &scan);

private:
    // The exit code: 0 with the sheet, otherwise told on standard error.
    int loadSheet(const QString &path, CsvSheet *sheet) const;
    // The sheet's checks, then each row's plan against its module; the
    // problems of both are told, and the plans kept by uid.
    static SheetPlan check(const CsvSheet &sheet, const QMap<QString, ModuleConfig> &found,
                           QMap<QString, RestorePlan> *plans);
    static void printProblems(const QVector<SheetPlan::Problem> &problems);
    static void printChanges(const SheetPlan &sheet, const QMap<QString, RestorePlan> &plans);
};
