#pragma once

#include "prj/session/applyreport.h"
#include "prj/document/configproblem.h"
#include "prj/session/exchangefailure.h"
#include "prj/document/sheetplan.h"
#include "texttable.h"

#include <QHash>
#include <QString>
#include <QVector>

// What applying a sheet did, one row per sheet row, in the sheet's order:
// the result, the blocks written, the fields that differ after the
// read-back, and the error. Rows start as "not done", which they stay when
// the run is interrupted before their module is started.
class SheetReport
{
public:
    enum class Result { Unchanged, Verified, Mismatch, Failed, NotFound, NotDone };

    explicit SheetReport(const QVector<SheetPlan::Module> &modules);

    // Each returns the result given to the module's row.
    Result applied(const QString &uid, const ApplyReport &report);
    Result refused(const QString &uid, const QVector<ConfigProblem> &problems);
    Result unread(const QString &uid, const ExchangeFailure &failure);

    // Every row unchanged or verified.
    bool allWentThrough() const;
    int count(Result result) const;
    TextTable table() const;
    // Replaces the file at once or not at all; false with the reason.
    bool write(const QString &path, QString *error) const;

    static QString resultName(Result result);

private:
    struct Row
    {
        QString uid;
        Result result = Result::NotDone;
        QStringList blocksWritten;
        QStringList differences;
        QStringList errors;
    };

    Row *rowOf(const QString &uid);

    QVector<Row> rows;
    // A module's row found at once: a sheet may have many thousand rows.
    QHash<QString, int> rowIndexOfUid;
};
