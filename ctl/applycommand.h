#pragma once

#include "ctlcommand.h"
#include "interruptwatcher.h"
#include "prj/document/csvsheet.h"
#include "prj/session/moduleapplier.h"
#include "prj/document/moduleconfig.h"
#include "prj/document/restoreplan.h"
#include "prj/document/sheetplan.h"
#include "scanoptions.h"

#include <QCommandLineOption>
#include <QMap>
#include <QString>

class SegmentScan;
class SheetReport;

// confdevctl apply SHEET.csv [--dry-run] [--report OUT.csv] [--restart] [--rounds N]
class ApplyCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("apply"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

    // Every module the search found, by uid, as it is now.
    static QMap<QString, ModuleConfig> readCurrent(SegmentScan &scan);

private:
    // The exit code: 0 with the sheet, otherwise told on standard error.
    int loadSheet(const QString &path, CsvSheet *sheet) const;
    // Writes the modules the plan changes, prints the results and writes
    // the report; the exit code.
    int applyPlan(const SheetPlan &plan, const QMap<QString, ModuleConfig> &found, SegmentScan &scan,
                  InterruptWatcher &watcher) const;
    static void printSummary(const SheetPlan &plan, const SheetReport &results);
    // The sheet's checks, then each row's plan against its module; the
    // problems of both are told, and the plans kept by uid.
    static SheetPlan check(const CsvSheet &sheet, const QMap<QString, ModuleConfig> &found,
                           QMap<QString, RestorePlan> *plans);
    static void printProblems(const QVector<SheetPlan::Problem> &problems);
    static void printChanges(const SheetPlan &sheet, const QMap<QString, RestorePlan> &plans);

    ScanOptions scanOptions;
    QCommandLineOption dryRunOption{QStringLiteral("dry-run"),
                                    QStringLiteral("List what would change and write nothing.")};
    QCommandLineOption reportOption{QStringLiteral("report"),
                                    QStringLiteral("Write the result table to this CSV file."),
                                    QStringLiteral("OUT.csv")};
    QCommandLineOption restartOption{
        QStringLiteral("restart"), QStringLiteral("Restart each module once everything of it is verified.")};
    QString sheetPath;
    QString reportPath;
    bool dryRun = false;
    ModuleApplier::Restart restart = ModuleApplier::Restart::No;
};
