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

private:
    static QString lastFolder();
    static void rememberFolder(const QString &folder);
};
