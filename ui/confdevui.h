#pragma once

#include "devconfdata.h"
#include "devicelistexport.h"
#include "dialogchoseconnport.h"
#include "moduleconfirmation.h"
#include "prj/document/moduleconfig.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/session/linktarget.h"
#include "windowchangelog.h"
#include "windowhistory.h"

#include <QHash>
#include <QJsonValue>
#include <QMainWindow>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <initializer_list>

class ChoiceTracker;
class ConfigField;
class DeviceListMenu;
class FleetJob;
class DeviceListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SerialOpening;
class TrafficMonitorDialog;
class UartMbFunction;
class UdPMbFunction;

namespace Ui {
class ConfDevUI;
}

// The main window: the device list, the configuration groups of the current
// module, the hint box and the buttons that connect, read, write and restart.
class ConfDevUI : public QMainWindow
{
    Q_OBJECT

public:
    explicit ConfDevUI(QWidget *parent = nullptr);
    ~ConfDevUI() override;

public slots:
    void slotMbRwAnalysisFinishCb(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid);

private slots:
    void on_btnWUartConf_clicked();
    void on_btnWEthConf_clicked();
    void on_btnWCanConf_clicked();
    void on_btnSelectCommPort_clicked();
    void on_btnConnDev_clicked();
    void on_btnEthSearchDev_clicked();
    void on_btntReadConf_clicked();
    void on_btnResetDev_clicked();
    void on_btnLoadDefConf_clicked();
    void on_btnLanguage_clicked();
    void on_btnWEthMqtt_clicked();
    void on_cbxUartProtocol_currentTextChanged(const QString &arg1);
    void on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &arg1);
    void on_cboEthDhcp_stateChanged(int arg1);
    void on_tabVDevList_clicked(const QModelIndex &index);
    void on_cbxMqttType_currentTextChanged(const QString &arg1);
    void on_cbxMqttSubType_currentTextChanged(const QString &arg1);

    void commPortInfHasChanged();
    void slotSearchEthDev();
    void endConfirmationGrace();

    // The device list's context menu and its fleet tools.
    void showDeviceListMenu(const QPoint &position);
    void exportDeviceList(DeviceListExport::Form form);
    void backupCurrentModule();
    void backupAllModules();
    void restoreFromFile();
    void showModuleHistory();
    void showSerialScan();
    void showTrafficMonitor();
    void slotSerialLineLost(int err);
    void showModuleConfig(const ModuleConfig &config);
    void endFleetJob();

public:
    // Dotted text "192.168.001.030" of an address word whose lowest byte is
    // the first octet, and back; the MAC as "aa:bb:cc:dd:ee:ff".
    static QString ipToString(quint32 ip);
    static QString macToString(quint64 mac);

private:
    void createDeviceFunctions();
    void connectDeviceFunctions();
    void hideUnusedWidgets();
    void setAddressValidators();
    void initDevListView();
    void createDeviceListMenu();
    void refreshDevList();
    void closeConnection();
    void openEthernet();
    void openSerial();
    void serialMasterConnected();
    void serialOpeningFailed();
    void endSerialOpening();
    void reportSerialOpenFailure(const QString &portName);
    void serialOpened(const QString &portName);
    QList<QPushButton *> actionButtons() const;

    // Backups and restores run as a job on the open device functions.
    bool readyForFleetJob();
    LinkTarget linkTargetFor(const QString &mcuUid) const;
    void startBackup(const QStringList &mcuUids);
    void beginFleetJob(FleetJob *job);
    void abortFleetJob();

    void reportFailedResult(int err, VirMbFunction::EFUNC func);
    void dealDevCommData(const DEV_COMM_DATA_A000 &info);
    void sendReads(const QString &mcuUid, ModuleConfirmation::Reads reads);
    void confirmModule(const QString &mcuUid, ModuleConfirmation::Read answered);
    void reportSearchResult();
    void reportRestart();
    void sendReadBack(const QString &mcuUid, ConfigBlock block);
    void reportWriteChecked(ConfigBlock block, const QVector<ConfigDiff::Difference> &differences);
    void reportReadBackFailed(ConfigBlock block, int err);
    // The hint of a write the module gave back as written.
    static const char *writtenHint(ConfigBlock block);
    void updateDevListCell(const QString &mcuUid, int column, const QString &text);
    void warnAboutSharedIps();
    QHash<QString, QString> sharedIpMarks() const;
    void writeDeviceList(const QString &path, DeviceListExport::Form form);

    // The history of the window's writes.
    void logWrite(ConfigBlock block, const ModuleConfig &written);
    void sendWrite(ConfigBlock block, const ModuleConfig &written);
    QStringList devListHeaders() const;

    bool acceptsModule(const QString &mcuUid);
    void forgetModules();
    DEV_CONF_DATA entryFor(const QString &mcuUid) const;
    DEV_CONF_DATA *cacheEntry(const QString &mcuUid);
    void saveDevInfo(DEV_COMM_DATA_A000 info, QString mcuUid);
    void saveUartConf(UART_CONF conf, QString mcuUid);
    void saveEthConf(ETH_CONF conf, QString mcuUid);
    void saveMqttConf(MQTT_CONF conf, QString mcuUid);
    void saveCanConf(CAN_CONF conf, QString mcuUid);
    void showUartConf(UART_CONF conf);
    void showEthConf(ETH_CONF conf);
    void showMqttConf(const MQTT_CONF &conf);
    void showCanConf(CAN_CONF conf);

    // A box a write needs a choice in, and the notice that asks for it.
    struct RequiredChoice
    {
        const QComboBox *box;
        const char *request;
    };

    bool hasCurrentModule();
    bool missesChoices(std::initializer_list<RequiredChoice> required);
    // True, with a box naming the field by its label, for a value of the
    // block the configuration's checks refuse.
    bool refusesValues(ConfigBlock block, const ModuleConfig &document, const QString &title);
    QString labelOf(const QString &path) const;
    // False, with a box naming the field, for an address or mask no module can have.
    bool acceptsAddresses(const ModuleConfig &document);
    void keepReportedCodes(UART_CONF &conf, const UART_CONF &reported) const;
    void showWarning(const QString &title, const QString &text);
    void showWarningLater(const QString &title, const QString &text);
    void appendHint(const QString &text);
    void reportLanguageNotStored();

    Ui::ConfDevUI *ui;
    DialogChoseConnPort dlgConnPort;
    UdPMbFunction *udpMbFunc = nullptr;
    UartMbFunction *uartMbFunc = nullptr;
    VirMbFunction *mbFunc = nullptr;
    QString curMcuUid;
    QHash<QString, DEV_CONF_DATA> devConfMap;
    DeviceListModel *devListModel = nullptr;
    ChoiceTracker *choices = nullptr;
    DeviceListMenu *deviceListMenu = nullptr;
    TrafficMonitorDialog *trafficMonitor = nullptr;
    QTimer *searchTimer = nullptr;
    // Uids that answered the search but no read yet, and the reads that
    // follow; after the wait, a short grace for the first answers.
    ModuleConfirmation confirmation;
    QTimer *confirmationGrace = nullptr;
    WindowHistory history;
    WindowChangeLog changeLog{history};
    // The current IPs that several listed modules use, found when a search ends.
    QMap<quint32, QStringList> sharedIps;
    bool boxOpen = false;
    bool boxPending = false;
    bool moduleCeilingReported = false;
    // Runs from the mode switch until the Modbus master is connected or the
    // opening has failed; the line is the one chosen in the dialog.
    SerialOpening *serialOpening = nullptr;
    LinkTarget openingLine;
    // The backup or restore under way, and the buttons it holds still.
    QPointer<FleetJob> fleetJob;
    QList<QPushButton *> heldButtons;
};
