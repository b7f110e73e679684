#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;

// The file dialogs of backups and restores. Both open in the folder used
// last (kept in App.ini), so a restore after a backup starts where the
// files are.
class FleetFileDialogs
{
    Q_DECLARE_TR_FUNCTIONS(FleetFileDialogs)

public:
    // Empty when the user cancelled.
    static QString chooseBackupFolder(QWidget *parent);
    static QString chooseRestoreFile(QWidget *parent);

    // A folder kept in App.ini under the key (empty when none), and keeping
    // one there, for every file dialog of the window that starts where the
    // last one ended.
    static QString rememberedFolder(const char *key);
    static void rememberFolder(const char *key, const QString &folder);

private:
    static QString lastFolder();
};
