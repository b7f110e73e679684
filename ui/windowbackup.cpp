/*
 * Runs a backup as a chain of signals from the fleet reader: start() hands it the modules, save()
 * or readFailed() takes the outcome of one, and end() sums up and emits finished(). Both outcomes
 * go through countModule(), so the bar stands at saved plus failed. cancel() lets the chain run
 * out by itself, while abort() closes the progress dialog at once and emits no finished() of its
 * own.
 */
#include "windowbackup.h"

#include "prj/document/moduleconfigjson.h"
#include "prj/session/fleetpacer.h"
#include "facttext.h"

#include <QProgressDialog>

WindowBackup::WindowBackup(VirMbFunction *function, const LinkTarget &link, QWidget *window)
    : FleetJob(window), window(window), router(function, link.transport),
      reader(&router, ModuleChannel::defaultTiming(link), FleetPacer::kModulesAtOnce)
{
    connect(&reader, &FleetReader::moduleRead, this, &WindowBackup::save);
    connect(&reader, &FleetReader::moduleFailed, this, &WindowBackup::readFailed);
    connect(&reader, &FleetReader::finished, this, &WindowBackup::end);
}

WindowBackup::~WindowBackup()
{
    closeProgress();
}

void WindowBackup::start(const QString &folderPath, const QVector<ModuleConfig::Device> &modules)
{
    folder = QDir(folderPath);
    showProgress(modules.size());
    emit hint(
        tr("正在备份%1台设备的配置到 %2").arg(modules.size()).arg(QDir::toNativeSeparators(folderPath)));
    reader.read(modules, allConfigBlocks());
}

// Not modal: a modal progress dialog runs the event loop inside each
// setValue(), which would handle the next results inside this one's. The
// window's buttons are still while the job runs.
void WindowBackup::showProgress(int modules)
{
    progress = new QProgressDialog(tr("正在备份设备配置..."), tr("取消"), 0, modules, window);
    progress->setObjectName(QStringLiteral("backupProgress"));
    progress->setWindowTitle(tr("备份设备配置"));
    // At its maximum the dialog would otherwise reset and hide itself; closing is left to
    // closeProgress().
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, &WindowBackup::cancel);
}

void WindowBackup::save(const ModuleConfig &config)
{
    const QString path = folder.filePath(ModuleConfigJson::backupFileName(config.device.uid));
    QString error;
    // A module that was read but could not be written to disk counts as failed, just as a failed
    // read does.
    if (ModuleConfigJson::save(path, ModuleConfigJson::write(config, ModuleConfigJson::Secrets::LeaveOut),
                               &error)) {
        ++saved;
    } else {
        ++failed;
        emit hint(tr("设备%1的配置未能保存: %2").arg(config.device.uid, error));
    }
    countModule();
}

void WindowBackup::readFailed(const ModuleConfig::Device &device, const ExchangeFailure &failure)
{
    ++failed;
    emit hint(tr("设备%1读取失败: %2").arg(device.uid, FactText::failure(failure)));
    countModule();
}

void WindowBackup::countModule()
{
    if (progress) {
        progress->setValue(saved + failed);
    }
}

// The dialog hides itself; the modules in hand still finish and are saved.
void WindowBackup::cancel()
{
    // Counts what stop() returns as cancelled, so end() can report it apart from the failures.
    cancelled += reader.stop();
    emit hint(tr("备份已取消, 正在读取的设备完成后结束"));
}

void WindowBackup::end()
{
    closeProgress();
    emit hint(tr("备份结束: %1台已保存, %2台失败, %3台已取消").arg(saved).arg(failed).arg(cancelled));
    emit finished();
}

void WindowBackup::abort()
{
    reader.stop();
    closeProgress();
    emit hint(tr("连接已关闭, 备份中止: %1台已保存").arg(saved));
}

void WindowBackup::closeProgress()
{
    // end(), abort() and the destructor can come here one after another, and the window may have
    // deleted the dialog as its child; in both cases the QPointer is null.
    if (progress) {
        // Unhooked first, so that a closing dialog cannot call cancel() again.
        progress->disconnect(this);
        progress->hide();
        progress->deleteLater();
        progress = nullptr;
    }
}
