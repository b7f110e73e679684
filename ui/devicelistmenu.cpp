/*
 * Builds the menu once in its constructor and afterwards only switches actions on and off.
 * enableFor has to be called again whenever the list or the current module changes, since the
 * states stay as last set and new actions start enabled.
 */
#include "devicelistmenu.h"

#include <QAction>
#include <QKeySequence>

DeviceListMenu::DeviceListMenu(QWidget *parent) : QMenu(parent)
{
    exportList = addNamedAction("actionExportList", tr("导出设备列表..."));
    exportSheet = addNamedAction("actionExportSheet", tr("导出为配置表..."));
    addSeparator();
    backupModule = addNamedAction("actionBackupModule", tr("备份此设备配置..."));
    backupAll = addNamedAction("actionBackupAll", tr("备份全部设备配置..."));
    restore = addNamedAction("actionRestoreFromFile", tr("从文件恢复配置..."));
    addSeparator();
    history = addNamedAction("actionModuleHistory", tr("修改历史..."));
    addSeparator();
    scanSerial = addNamedAction("actionScanSerial", tr("扫描串口设备..."));
    // Also a window shortcut: the monitor is wanted most when no module answers.
    trafficMonitor = addNamedAction("actionTrafficMonitor", tr("通信监视..."));
    trafficMonitor->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    trafficMonitor->setShortcutContext(Qt::WindowShortcut);
}

QAction *DeviceListMenu::addNamedAction(const char *objectName, const QString &text)
{
    // The menu owns the action it creates. The object name is never translated, so a lookup by
    // name works in every language.
    QAction *action = addAction(text);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

// Serial scan and traffic monitor are left out on purpose of the rule: both stay usable with an
// empty list.
void DeviceListMenu::enableFor(int listedModules, bool hasCurrentModule)
{
    exportList->setEnabled(listedModules > 0);
    exportSheet->setEnabled(listedModules > 0);
    backupAll->setEnabled(listedModules > 0);
    backupModule->setEnabled(hasCurrentModule);
    restore->setEnabled(hasCurrentModule);
    history->setEnabled(hasCurrentModule);
}
