/*
 * Runs a restore as a chain of steps, each started by a signal from the one before. The first read
 * leads to the preview dialog, acceptance to a second read, and a match with the previewed state
 * to the write. A mismatch loops back to a new preview built from the newer read. The steps share
 * the previewed module state and the plan made from it, which are replaced together so that the
 * check, the write and the history refer to the same preview.
 */
#include "windowrestore.h"

#include "configblocktext.h"
#include "facttext.h"
#include "prj/history/historyrecorder.h"
#include "restorepreviewdialog.h"
#include "windowhistory.h"

#include <QFileInfo>

// Members are built in header order: the channel takes the router's address, and the readers and
// the applier take the channel's. Reordering the fields would break this chain.
WindowRestore::WindowRestore(VirMbFunction *function, const LinkTarget &link, QWidget *window)
    : FleetJob(window), window(window), target(link), router(function, link.transport),
      channel(&router, link.uid, ModuleChannel::defaultTiming(link)), previewReader(&channel),
      checkReader(&channel), applier(&channel)
{
    connect(&previewReader, &ModuleReader::finished, this, &WindowRestore::preview);
    connect(&previewReader, &ModuleReader::failed, this, &WindowRestore::readFailed);
    connect(&checkReader, &ModuleReader::finished, this, &WindowRestore::writeIfUnchanged);
    connect(&checkReader, &ModuleReader::failed, this, &WindowRestore::readFailed);
    connect(&applier, &ModuleApplier::finished, this, &WindowRestore::applied);
}

WindowRestore::~WindowRestore()
{
    closePreview();
}

void WindowRestore::start(const ModuleConfig &file, const QString &path)
{
    // Kept for the whole job, because a repeated preview makes its plan from the file again.
    document = file;
    filePath = path;
    emit hint(tr("正在读取设备%1的配置...").arg(target.uid));
    previewReader.readModule();
}

void WindowRestore::readFailed(const ExchangeFailure &failure)
{
    emit hint(tr("读取设备配置失败, 未写入: %1").arg(FactText::failure(failure)));
    emit finished();
}

void WindowRestore::preview(const ModuleConfig &current)
{
    showPreview(current, false);
}

// Opened, not executed: no event loop of its own runs inside this job.
void WindowRestore::showPreview(const ModuleConfig &current, bool moduleChangedSincePreview)
{
    before = current;
    plan = RestorePlan::make(document, current);
    previewDialog = new RestorePreviewDialog(plan, filePath, window);
    // The dialog deletes itself once closed; the QPointer then turns null instead of dangling.
    previewDialog->setAttribute(Qt::WA_DeleteOnClose);
    if (moduleChangedSincePreview) {
        previewDialog->noteModuleChangedSincePreview();
    }
    connect(previewDialog, &QDialog::accepted, this, &WindowRestore::checkBeforeWriting);
    connect(previewDialog, &QDialog::rejected, this, &WindowRestore::cancel);
    previewDialog->open();
}

void WindowRestore::cancel()
{
    previewDialog = nullptr;
    emit hint(tr("恢复已取消, 未写入任何配置"));
    emit finished();
}

// The plan carries the module's values of every field the file leaves out,
// as the preview found them: written after a change by someone else, it
// would quietly undo that change.
void WindowRestore::checkBeforeWriting()
{
    previewDialog = nullptr;
    emit hint(tr("正在确认设备%1的配置自预览后未被更改...").arg(target.uid));
    checkReader.readModule();
}

void WindowRestore::writeIfUnchanged(const ModuleConfig &current)
{
    // The comparison is with the latest preview, so this round can repeat as often as the module
    // changes between preview and confirmation.
    if (!ConfigDiff::sameModule(current, before)) {
        emit hint(tr("设备%1的配置在预览后已被更改, 未写入任何配置; 请按新的预览再次确认").arg(target.uid));
        emit moduleChanged(current);
        showPreview(current, true);
        // The job stays unfinished here and waits for the answer to the new dialog.
        return;
    }
    emit hint(tr("正在写入 %1 ...").arg(QFileInfo(filePath).fileName()));
    applier.apply(plan, ModuleApplier::Restart::No);
}

void WindowRestore::applied(const ApplyReport &report)
{
    for (const ApplyReport::Block &block : report.blocks) {
        if (block.outcome != ApplyReport::Outcome::Unchanged) {
            emit hint(ConfigBlockText::of(block.block) + QStringLiteral(": ") + outcomeText(block));
        }
    }
    emit hint(report.allWentThrough() ? tr("恢复完成, 重启设备后新配置生效")
                                      : tr("恢复未全部成功, 请检查上面的配置块"));
    recordHistory(report);
    // Sent before finished, so listeners have the history and the new module state when the job
    // reports its end.
    emit moduleChanged(moduleAfter());
    emit finished();
}

QString WindowRestore::outcomeText(const ApplyReport::Block &block) const
{
    switch (block.outcome) {
    case ApplyReport::Outcome::Verified:
        return tr("已写入并校验一致");
    case ApplyReport::Outcome::Mismatch: {
        QStringList fields;
        for (const ConfigDiff::Difference &difference : block.mismatches) {
            // Left is the value written, right the one read back: 9600 against 19200 gives "写入
            // 9600, 读回 19200" after the field's path.
            fields << tr("%1 写入 %2, 读回 %3")
                          .arg(difference.path(), difference.leftText(), difference.rightText());
        }
        return tr("已写入, 但读回不一致: ") + fields.join(QStringLiteral("; "));
    }
    case ApplyReport::Outcome::Failed:
        return tr("失败: ") + FactText::blockError(block);
    case ApplyReport::Outcome::Unchanged:
        break;
    }
    return QString();
}

void WindowRestore::recordHistory(const ApplyReport &report)
{
    emit changesWritten(
        HistoryRecorder::fromApply(WindowHistory::stamp(target), before, plan.wanted, report));
}

// The module as read before, with the blocks it gave back after the write.
ModuleConfig WindowRestore::moduleAfter() const
{
    // A block without a read-back keeps its earlier value: if only can came back, uart, eth and
    // mqtt stay as in the preview.
    ModuleConfig after = before;
    const ModuleConfig &readBack = applier.readBack();
    after.uart = readBack.uart ? readBack.uart : after.uart;
    after.can = readBack.can ? readBack.can : after.can;
    after.eth = readBack.eth ? readBack.eth : after.eth;
    after.mqtt = readBack.mqtt ? readBack.mqtt : after.mqtt;
    return after;
}

void WindowRestore::abort()
{
    closePreview();
    emit hint(tr("连接已关闭, 恢复中止"));
}

void WindowRestore::closePreview()
{
    if (previewDialog) {
        // Disconnect first: closing an open dialog rejects it, which would run cancel and emit its
        // hint and finished during an abort or destruction.
        previewDialog->disconnect(this);
        previewDialog->close();
        previewDialog = nullptr;
    }
}
