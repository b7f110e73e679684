#pragma once

#include "prj/document/restoreplan.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

// What a restore would change on the module, shown before anything is
// written: every field that differs (block, field, the module's value and
// the file's; secrets only as changed), the plan's notes and whatever
// stands in the way. "写入" is offered only for a plan that can be applied
// and changes something.
class RestorePreviewDialog : public QDialog
{
    Q_OBJECT

public:
    RestorePreviewDialog(const RestorePlan &plan, const QString &filePath, QWidget *parent);

    // Says above the changes that the module was found changed when the
    // user confirmed an earlier preview, so nothing was written then.
    void noteModuleChangedSincePreview();

private:
    QStringList identityNotes(const RestorePlan &plan) const;
    QString summaryText(const RestorePlan &plan, const QString &filePath) const;
    QTableWidget *changesTable(const RestorePlan &plan);
    QLabel *listLabel(const char *objectName, const QString &heading, const QStringList &lines);
    static QStringList problemLines(const RestorePlan &plan);
    static QString newValueText(const ConfigDiff::Difference &difference);

    QLabel *moduleChangedNote = nullptr;
};
