#include "fleetfiledialogs.h"

#include "appsettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {
const char kFolderKey[] = "BackupFolder";
}

QString FleetFileDialogs::chooseBackupFolder(QWidget *parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, tr("选择备份文件夹"), lastFolder());
    if (!folder.isEmpty()) {
        rememberFolder(folder);
    }
    return folder;
}

QString FleetFileDialogs::chooseRestoreFile(QWidget *parent)
{
    const QString file = QFileDialog::getOpenFileName(parent, tr("选择配置文件"), lastFolder(),
                                                      tr("配置文件 (*.json);;所有文件 (*)"));
    if (!file.isEmpty()) {
        rememberFolder(QFileInfo(file).absolutePath());
    }
    return file;
}

QString FleetFileDialogs::lastFolder()
{
    const QString remembered =
        appSettings ? appSettings->value(QLatin1String(kFolderKey)).toString() : QString();
    return QDir(remembered).exists() && !remembered.isEmpty() ? remembered : QDir::homePath();
}

void FleetFileDialogs::rememberFolder(const QString &folder)
{
    if (appSettings) {
        appSettings->setValue(QLatin1String(kFolderKey), folder);
        appSettings->sync();
    }
}
