#pragma once

#include "fleetjob.h"
#include "prj/session/applyreport.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/linktarget.h"
#include "prj/session/moduleapplier.h"
#include "prj/session/modulechannel.h"
#include "prj/session/modulereader.h"
#include "prj/document/restoreplan.h"
#include "prj/session/resultrouter.h"
#include "prj/history/historyentry.h"

#include <QPointer>
#include <QString>

class RestorePreviewDialog;
class QWidget;

// Restores a configuration file into the window's current module: reads
// the module afresh, shows what would change, and on "写入" writes the
// blocks that differ, each with its commit, reads them back and compares.
// "写入" reads the module once more first: when anything changed since the
// preview (another program wrote to it), nothing is written and the new
// preview asks again. The hint box gets the outcome of each block, the
// history its writes, and the window what the module holds afterwards.
// Cancel writes nothing.
class WindowRestore : public FleetJob
{
    Q_OBJECT

public:
    // link: the window's open connection and the module (its uid).
    WindowRestore(VirMbFunction *function, const LinkTarget &link, QWidget *window);
    ~WindowRestore() override;

    void start(const ModuleConfig &document, const QString &filePath);
    void abort() override;

signals:
    // The blocks written, as history entries.
    void changesWritten(const QVector<HistoryEntry> &entries);

private:
    void preview(const ModuleConfig &current);
    void showPreview(const ModuleConfig &current, bool moduleChangedSincePreview);
    void readFailed(const ExchangeFailure &failure);
    void checkBeforeWriting();
    void writeIfUnchanged(const ModuleConfig &current);
    void cancel();
    void applied(const ApplyReport &report);
    void recordHistory(const ApplyReport &report);
    ModuleConfig moduleAfter() const;
    QString outcomeText(const ApplyReport::Block &block) const;
    void closePreview();

    QWidget *window;
    LinkTarget target;
    ResultRouter router;
    ModuleChannel channel;
    ModuleReader previewReader;
    // The read between the user's confirmation and the first write.
    ModuleReader checkReader;
    ModuleApplier applier;
    ModuleConfig document;
    QString filePath;
    ModuleConfig before;
    RestorePlan plan;
    QPointer<RestorePreviewDialog> previewDialog;
};
