#pragma once

#include <QMenu>

class QAction;

// The device list's context menu: the fleet tools (exports, backups,
// restore, history) and the traffic monitor live here so the window's fixed layout stays as it is.
// The actions are made once and keep object names, so they can be found
// and triggered without opening the menu.
class DeviceListMenu : public QMenu
{
    Q_OBJECT

public:
    explicit DeviceListMenu(QWidget *parent);

    QAction *exportListAction() const { return exportList; }
    QAction *exportSheetAction() const { return exportSheet; }
    QAction *backupModuleAction() const { return backupModule; }
    QAction *backupAllAction() const { return backupAll; }
    QAction *restoreAction() const { return restore; }
    QAction *historyAction() const { return history; }
    QAction *scanSerialAction() const { return scanSerial; }
    QAction *trafficMonitorAction() const { return trafficMonitor; }

    // What the list holds when the menu opens: the actions about one module
    // need a current one, the others any listed module.
    void enableFor(int listedModules, bool hasCurrentModule);

private:
    QAction *addNamedAction(const char *objectName, const QString &text);

    QAction *exportList = nullptr;
    QAction *exportSheet = nullptr;
    QAction *backupModule = nullptr;
    QAction *backupAll = nullptr;
    QAction *restore = nullptr;
    QAction *history = nullptr;
    QAction *scanSerial = nullptr;
    QAction *trafficMonitor = nullptr;
};
