#pragma once

#include "prj/document/configproblem.h"
#include "prj/document/csvsheet.h"
#include "prj/document/moduleconfig.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

// A commissioning sheet checked before anything is written: one assignment
// document per row (an empty cell keeps the module's value), and every
// problem found, named by the sheet's row and column: values as `set`
// checks them, uids the search did not find or that come twice, and
// conflicts among the modules as they would be afterwards (the sheet's
// rows over the current values of every module found).
class SheetPlan
{
public:
    struct Problem
    {
        ConfigProblem::Severity severity = ConfigProblem::Severity::Error;
        int row = 0; // as the spreadsheet numbers it; 1 the header
        QString column;
        ConfigProblem::Code code = ConfigProblem::Code::NotAllowed;
        QStringList arguments;
        ModuleAddressRule::Fault addressFault = ModuleAddressRule::Fault::None;
    };
    struct Module
    {
        int row = 0;
        QString uid;
        ModuleConfig document; // the fields the row sets
    };

    // found: the current configuration of every module the search found, by uid.
    static SheetPlan make(const CsvSheet &sheet, const QMap<QString, ModuleConfig> &found);

    bool hasErrors() const;

    // The same conflict check for one module written on its own (a restore
    // or a set): the module as it would be against every other module found.
    static QVector<Problem> conflictsOfOne(const ModuleConfig &after,
                                           const QMap<QString, ModuleConfig> &found);
    // Whether a write changes a value that no two modules may share, so the
    // others are worth asking before it.
    static bool changesUniqueValue(const ModuleConfig &before, const ModuleConfig &after);

    QVector<Module> modules;
    QVector<Problem> problems;

private:
    void readHeader(const CsvSheet &sheet);
    // rowsOfUid: the sheet rows read before, by uid, so that a large sheet is
    // checked in time that grows with its rows, not with their square.
    void readRow(const CsvSheet &sheet, const CsvSheet::Row &row, const QMap<QString, ModuleConfig> &found,
                 QHash<QString, QVector<int>> *rowsOfUid);
    // rowsAfter: each row's module as it would be afterwards, by row index.
    void checkConflicts(const QMap<QString, ModuleConfig> &found, const QVector<ModuleConfig> &rowsAfter);
    void checkGateways(const QVector<ModuleConfig> &rowsAfter);
    void addError(int row, const QString &column, ConfigProblem::Code code,
                  const QStringList &arguments = {});

    int uidColumn = -1;
    bool fromSheet = true;
};
