/*
 * Runs the choosers for backup folders and restore files and keeps the folder used last in the
 * application settings. Both choosers share one key, so each starts where the other ended. Without
 * a settings object nothing is kept and they start in the home folder.
 */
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
        rememberFolder(kFolderKey, folder);
    }
    return folder;
}

QString FleetFileDialogs::chooseRestoreFile(QWidget *parent)
{
    const QString file = QFileDialog::getOpenFileName(parent, tr("选择配置文件"), lastFolder(),
                                                      tr("配置文件 (*.json);;所有文件 (*)"));
    if (!file.isEmpty()) {
        // Stores the folder that holds the file, without the file name, as lastFolder() accepts
        // only an existing folder.
        rememberFolder(kFolderKey, QFileInfo(file).absolutePath());
    }
    return file;
}

QString FleetFileDialogs::lastFolder()
{
    const QString remembered = rememberedFolder(kFolderKey);
    // The test for empty is needed besides exists(): a QDir made from an empty path stands for the
    // current directory, which would pass. A folder deleted since then also leads to the home
    // folder.
    return QDir(remembered).exists() && !remembered.isEmpty() ? remembered : QDir::homePath();
}

QString FleetFileDialogs::rememberedFolder(const char *key)
{
    return appSettings ? appSettings->value(QLatin1String(key)).toString() : QString();
}

// At once, as the language: the tool may be ended any way.
void FleetFileDialogs::rememberFolder(const char *key, const QString &folder)
{
    if (appSettings) {
        appSettings->setValue(QLatin1String(key), folder);
        appSettings->sync();
    }
}
