#pragma once

#include "devconfdata.h"
#include "dialogchoseconnport.h"
#include "prj/modbus/virmbfunction.h"

#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>

class QStandardItemModel;
class QTimer;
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

private:
    void createDeviceFunctions();
    void connectDeviceFunctions();
    void hideUnusedWidgets();
    void setAddressValidators();
    void initDevListView();

    Ui::ConfDevUI *ui;
    DialogChoseConnPort dlgConnPort;
    UdPMbFunction *udpMbFunc = nullptr;
    UartMbFunction *uartMbFunc = nullptr;
    VirMbFunction *mbFunc = nullptr;
    QString curMcuUid;
    QHash<QString, DEV_CONF_DATA> devConfMap;
    QStandardItemModel *devListModel = nullptr;
    QTimer *searchTimer = nullptr;
    int searchWaitMs = 1400;
};
