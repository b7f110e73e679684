#include "confdevui.h"
#include "ui_confdevui.h"

#include "llog.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/modbus/udpmbfunction.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTimer>

namespace {

const char kLogLabel[] = "ui_confDev";

const char kVersion[] = "V3.51";
const char kWebAddress[] = "https://confdev.example.com";

// A dotted IPv4 address, each part 0 to 255.
const char kIpPattern[] =
    "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";
// Digits optional, so a half-typed address still shows its dots.
const char kIpInputMask[] = "000.000.000.000; ";
const char kIpPlaceholder[] = "255.255.255.0";

} // namespace

ConfDevUI::ConfDevUI(QWidget *parent) : QMainWindow(parent), ui(new Ui::ConfDevUI)
{
    ui->setupUi(this);

    LOG_INFO(kLogLabel) << "init confDev UI.";
    LOG_INFO(kLogLabel) << QStringLiteral("connect mbFunc:%1,this:%2")
                               .arg(reinterpret_cast<quintptr>(mbFunc))
                               .arg(reinterpret_cast<quintptr>(this));

    ui->btnEthSearchDev->hide();
    ui->btntReadConf->hide();

    createDeviceFunctions();

    devListModel = new QStandardItemModel();
    ui->tabVDevList->setModel(devListModel);
    initDevListView();

    dlgConnPort.setModal(true);
    connectDeviceFunctions();

    setAddressValidators();
    connect(&dlgConnPort, &DialogChoseConnPort::sigClickedSureBtn, this, &ConfDevUI::commPortInfHasChanged);

    ui->cbxUartAsciiAutoSendSw->hide();
    ui->label_asciiAutoSendSw->hide();
    ui->sbxUartAsciiAutoSend->hide();
    ui->label_asciiAutoSendSpaceMs->hide();

    searchTimer = new QTimer();
    searchTimer->setSingleShot(true);
    connect(searchTimer, &QTimer::timeout, this, &ConfDevUI::slotSearchEthDev);

    hideUnusedWidgets();
    ui->cboEthDhcp->setChecked(false);

    setWindowTitle(tr("通信配置工具") + QLatin1Char(' ') +
                   QStringLiteral("%1  %2").arg(QLatin1String(kVersion), QLatin1String(kWebAddress)));
}

// The device-function objects, the model, the timer and the validators have
// no parent on purpose: they live as long as the process.
ConfDevUI::~ConfDevUI()
{
    delete ui;
}

void ConfDevUI::createDeviceFunctions()
{
    uartMbFunc = new UartMbFunction();
    udpMbFunc = new UdPMbFunction();
    mbFunc = nullptr;
}

// Both objects live on this thread, so their results arrive as direct calls.
void ConfDevUI::connectDeviceFunctions()
{
    connect(uartMbFunc, &VirMbFunction::sigMbRwAnalysisFinish, this, &ConfDevUI::slotMbRwAnalysisFinishCb);
    connect(udpMbFunc, &VirMbFunction::sigMbRwAnalysisFinish, this, &ConfDevUI::slotMbRwAnalysisFinishCb);
}

void ConfDevUI::hideUnusedWidgets()
{
    const QList<QWidget *> unused = {ui->grbMqtt,        ui->labMqttSub,     ui->ltxMqttSubSubject,
                                     ui->cbxEthProtocol, ui->labEthProtocol, ui->labDhcp,
                                     ui->cboEthDhcp,     ui->labDns1,        ui->labDns2,
                                     ui->ltxtDns1,       ui->ltxtDns2};
    for (QWidget *widget : unused) {
        widget->hide();
    }
}

void ConfDevUI::setAddressValidators()
{
    const QList<QLineEdit *> addressEdits = {ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1,
                                             ui->ltxtDns2};
    for (QLineEdit *edit : addressEdits) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(kIpPattern))));
        edit->setInputMask(QLatin1String(kIpInputMask));
        edit->setPlaceholderText(QLatin1String(kIpPlaceholder));
    }
}

void ConfDevUI::initDevListView()
{
    QTableView *view = ui->tabVDevList;
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setColumnHidden(0, true);
    view->setColumnHidden(1, true);
}

void ConfDevUI::slotMbRwAnalysisFinishCb(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
{
    Q_UNUSED(err)
    Q_UNUSED(func)
    Q_UNUSED(pData)
    Q_UNUSED(mcuUid)
}

void ConfDevUI::on_btnWUartConf_clicked() {}

void ConfDevUI::on_btnWEthConf_clicked() {}

void ConfDevUI::on_btnWCanConf_clicked() {}

void ConfDevUI::on_btnSelectCommPort_clicked() {}

void ConfDevUI::on_btnConnDev_clicked() {}

void ConfDevUI::on_btnEthSearchDev_clicked() {}

void ConfDevUI::on_btntReadConf_clicked() {}

void ConfDevUI::on_btnResetDev_clicked() {}

void ConfDevUI::on_btnLoadDefConf_clicked() {}

void ConfDevUI::on_btnLanguage_clicked() {}

void ConfDevUI::on_btnWEthMqtt_clicked() {}

void ConfDevUI::on_cbxUartProtocol_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
}

void ConfDevUI::on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
}

void ConfDevUI::on_cboEthDhcp_stateChanged(int arg1)
{
    Q_UNUSED(arg1)
}

void ConfDevUI::on_tabVDevList_clicked(const QModelIndex &index)
{
    Q_UNUSED(index)
}

void ConfDevUI::on_cbxMqttType_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
}

void ConfDevUI::on_cbxMqttSubType_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
}

void ConfDevUI::commPortInfHasChanged() {}

void ConfDevUI::slotSearchEthDev() {}
