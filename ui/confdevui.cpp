#include "confdevui.h"
#include "ui_confdevui.h"

#include "appsettings.h"
#include "cachedconfig.h"
#include "choicetracker.h"
#include "codelabels.h"
#include "comm/lib/modbus/udprequesttracker.h"
#include "confdevuitexts.h"
#include "configblocktext.h"
#include "devicelistexport.h"
#include "devicelistmenu.h"
#include "devicelistmodel.h"
#include "facttext.h"
#include "fleetfiledialogs.h"
#include "historydialog.h"
#include "ipaddressvalidator.h"
#include "llog.h"
#include "prj/document/codetables.h"
#include "prj/document/configfield.h"
#include "prj/document/configvalidator.h"
#include "prj/document/moduleaddressrule.h"
#include "prj/document/moduleconfigjson.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/modbus/udpmbfunction.h"
#include "prj/session/blockrequests.h"
#include "prj/session/modulesearch.h"
#include "prj/session/serialopening.h"
#include "serialscandialog.h"
#include "sharedips.h"
#include "trafficmonitordialog.h"
#include "windowbackup.h"
#include "windowhistory.h"
#include "windowrestore.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

namespace {

const char kLogLabel[] = "ui_confDev";

// "V" and the project version, e.g. "V3.51", given by the build.
const char kVersion[] = CONFDEV_VERSION_TEXT;
const char kWebAddress[] = "https://confdev.example.com";

// A dotted IPv4 address, each part 0 to 255.
const char kIpPattern[] =
    "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";
// Digits optional, so a half-typed address still shows its dots.
const char kIpInputMask[] = "000.000.000.000; ";
const char kIpPlaceholder[] = "255.255.255.0";

// Resize-to-contents measures this many rows around the shown ones rather
// than a thousand: each text measured costs some 10-20 microseconds, and the
// whole list is measured in the pass that ends the search wait. A list of up
// to this many modules is measured in full.
const int kMeasuredListRows = 100;

// Bounds on what the modules on a segment can make the window keep.
const int kMaxModules = 10000;
// After the search wait, how long the answers to the first reads of the
// uids that answered it may still take before those uids count as no
// module: a module answers in milliseconds.
const int kConfirmationGraceMs = 800;
const int kMaxHintLines = 2000;

// App.ini's key for the folder the list was last exported to, in either form.
const char kExportFolderKey[] = "ExportFolder";

// What the window says about each form of the list's export.
struct ExportTexts
{
    const char *dialogName;
    const char *fileName;
    const char *title;
    const char *exported;
    const char *notExported;
};
const ExportTexts kListExport = {"exportListDialog", "modules.csv", ConfDevUiText::kExportListTitle,
                                 ConfDevUiText::kListExported, ConfDevUiText::kListNotExported};
const ExportTexts kSheetExport = {"exportSheetDialog", "modules-sheet.csv", ConfDevUiText::kExportSheetTitle,
                                  ConfDevUiText::kSheetExported, ConfDevUiText::kSheetNotExported};

const ExportTexts &exportTexts(DeviceListExport::Form form)
{
    return form == DeviceListExport::Form::Sheet ? kSheetExport : kListExport;
}

// A code of the window's own and the text its box shows for it.
struct CodeText
{
    quint32 code;
    const char *text;
};

QString translated(const char *text)
{
    return ConfDevUI::tr(text);
}

// A box lists the codes of a configuration table that have a label
// (CodeLabels), in the table's order, and carries each code as its item's
// data, so a code never depends on a translated text.
using CodeLabel = QString (*)(int code);

// Gives box one item per code of the table that has a label, its code as
// the item's data, and shows the item of the code first shown; no change is
// signalled.
void fillWithCodes(QComboBox *box, const QVector<CodeName> &table, CodeLabel label, int firstShown)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const CodeName &entry : table) {
        const QString text = label(entry.code);
        if (!text.isEmpty()) {
            box->addItem(text, entry.code);
        }
    }
    box->setCurrentIndex(box->findData(firstShown));
}

// The same for a box whose codes are the window's own.
template<std::size_t Size> void fillWithCodes(QComboBox *box, const CodeText (&labels)[Size], int firstShown)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const CodeText &row : labels) {
        box->addItem(translated(row.text), row.code);
    }
    box->setCurrentIndex(box->findData(firstShown));
}

// The code of the item box shows, or fallback when it shows none.
int shownCode(const QComboBox *box, int fallback = -1)
{
    const QVariant code = box->currentData();
    return code.isValid() ? code.toInt() : fallback;
}

// Gives box one item per rate, the rate as the item's data, in the order
// given, and shows the item of the rate first shown; no change is signalled.
template<typename Rates>
void fillWithRates(QComboBox *box, Rates first, Rates last, QString (*label)(qint64), int firstShown)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (Rates rate = first; rate != last; ++rate) {
        box->addItem(label(*rate), static_cast<int>(*rate));
    }
    box->setCurrentIndex(box->findData(firstShown));
}

QString baudLabel(qint64 baud)
{
    return QString::number(baud);
}

// The CAN box shows kbit/s with a "K", and 1000 kbit/s as "1M".
QString canRateLabel(qint64 kbps)
{
    const qint64 kOneMegabit = 1000;
    return kbps == kOneMegabit ? QStringLiteral("1M") : QString::number(kbps) + QLatin1Char('K');
}

// Whether the ASCII protocol sends on its own.
const quint32 kNoAutoSendCode = 0;
const quint32 kAutoSendCode = 1;
const CodeText kAsciiAutoSendModes[] = {{kNoAutoSendCode, ConfDevUiText::kNoAutoSend},
                                        {kAutoSendCode, ConfDevUiText::kAutoSend}};

// The languages the toggle switches to, by the text of its button, with the
// code stored and the notice that the choice takes effect at the next start.
const struct
{
    const char *button;
    const char *code;
    const char *notice;
} kLanguages[] = {{"中文", "ZH",
                   "语言设置成中文，重启软件后新设置生效。\nThe language is set to Chinese. Restart the "
                   "application to use the new setting."},
                  {"English", "EN",
                   "语言设置成英文，重启软件后新设置生效。\nThe language is set to English. Restart the "
                   "application to use the new setting."}};

// Written at once, since the tool may be ended any way before it exits
// cleanly; false when the file could not be written. A settings object of
// its own reports on this write alone: a status, once an error, stays so.
bool storeLanguage(const QString &language)
{
    if (!appSettings) {
        return false;
    }
    QSettings settings(appSettings->fileName(), appSettings->format());
    settings.setValue(QStringLiteral("Language"), language);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

ConfDevUI::ConfDevUI(QWidget *parent) : QMainWindow(parent), ui(new Ui::ConfDevUI)
{
    ui->setupUi(this);
    // What a window shows before any module: the defaults' serial settings,
    // a generic broker publishing periodically, the fastest CAN rate.
    fillWithCodes(ui->cbxUartProtocol, CodeTables::uartProtocols, CodeLabels::uartProtocol,
                  CodeTables::ModbusRtu);
    fillWithCodes(ui->cbxUartStopBits, CodeTables::stopBits, CodeLabels::stopBits, 1);
    fillWithCodes(ui->cbxUartParity, CodeTables::parities, CodeLabels::parity, CodeTables::ParityNone);
    fillWithCodes(ui->cbxMqttType, CodeTables::serverTypes, CodeLabels::serverType,
                  CodeTables::GenericBroker);
    fillWithCodes(ui->cbxMqttSubType, CodeTables::publishModes, CodeLabels::publishMode,
                  CodeTables::PublishPeriodic);
    fillWithCodes(ui->cbxUartAsciiAutoSendSw, kAsciiAutoSendModes, static_cast<int>(kNoAutoSendCode));
    fillWithRates(ui->cbxUartBaud, CodeTables::uartBauds.cbegin(), CodeTables::uartBauds.cend(), baudLabel,
                  9600);
    // Fastest first.
    fillWithRates(ui->cbxCanBaud, CodeTables::canRatesKbps.crbegin(), CodeTables::canRatesKbps.crend(),
                  canRateLabel, CodeTables::canRatesKbps.last());

    LOG_INFO(kLogLabel) << "init confDev UI.";
    LOG_INFO(kLogLabel) << QStringLiteral("connect mbFunc:%1,this:%2")
                               .arg(reinterpret_cast<quintptr>(mbFunc))
                               .arg(reinterpret_cast<quintptr>(this));

    ui->btnEthSearchDev->hide();
    ui->btntReadConf->hide();

    createDeviceFunctions();

    devListModel = new DeviceListModel();
    ui->tabVDevList->setModel(devListModel);
    initDevListView();
    createDeviceListMenu();

    dlgConnPort.setModal(true);
    connectDeviceFunctions();
    connect(&history, &WindowHistory::hint, this, &ConfDevUI::appendHint);
    connect(&changeLog, &WindowChangeLog::readBackWanted, this, &ConfDevUI::sendReadBack);
    connect(&changeLog, &WindowChangeLog::writeChecked, this, &ConfDevUI::reportWriteChecked);
    connect(&changeLog, &WindowChangeLog::readBackFailed, this, &ConfDevUI::reportReadBackFailed);
    connect(&changeLog, &WindowChangeLog::restarted, this, &ConfDevUI::reportRestart);

    setAddressValidators();
    connect(&dlgConnPort, &DialogChoseConnPort::sigClickedSureBtn, this, &ConfDevUI::commPortInfHasChanged);

    ui->cbxUartAsciiAutoSendSw->hide();
    ui->label_asciiAutoSendSw->hide();
    ui->sbxUartAsciiAutoSend->hide();
    ui->label_asciiAutoSendSpaceMs->hide();

    choices = new ChoiceTracker(this);
    searchTimer = new QTimer();
    searchTimer->setSingleShot(true);
    searchTimer->setTimerType(Qt::PreciseTimer);
    connect(searchTimer, &QTimer::timeout, this, &ConfDevUI::slotSearchEthDev);
    confirmationGrace = new QTimer();
    confirmationGrace->setSingleShot(true);
    confirmationGrace->setTimerType(Qt::PreciseTimer);
    connect(confirmationGrace, &QTimer::timeout, this, &ConfDevUI::endConfirmationGrace);
    connect(&confirmation, &ModuleConfirmation::readsDue, this,
            [this](const QString &mcuUid, ModuleConfirmation::Reads reads) {
                if (mbFunc == udpMbFunc) {
                    sendReads(mcuUid, reads);
                }
            });

    hideUnusedWidgets();
    ui->cboEthDhcp->setChecked(false);
    ui->pTxtDisHint->setMaximumBlockCount(kMaxHintLines);

    setWindowTitle(tr("通信配置工具") + QLatin1Char(' ') +
                   QStringLiteral("%1  %2").arg(QLatin1String(kVersion), QLatin1String(kWebAddress)));
}

// The device-function objects, the model, the timer and the validators have
// no parent on purpose: they live as long as the process.
ConfDevUI::~ConfDevUI()
{
    abortFleetJob();
    // Writes still waiting for their answer are history all the same.
    changeLog.abandonPending();
    // The device functions outlive the window, but nothing can use their
    // ports once it is gone: release the serial line and the UDP port so
    // another window or program can take them.
    udpMbFunc->port->closePort();
    uartMbFunc->port->closePort();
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
    connect(uartMbFunc->port, &ModbusPort::lineLost_sig, this, &ConfDevUI::slotSerialLineLost);
    serialOpening = new SerialOpening(uartMbFunc->port, this);
    connect(serialOpening, &SerialOpening::opened, this, &ConfDevUI::serialMasterConnected);
    connect(serialOpening, &SerialOpening::failed, this, &ConfDevUI::serialOpeningFailed);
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
        edit->setValidator(new IpAddressValidator(QRegularExpression(QLatin1String(kIpPattern))));
        edit->setInputMask(QLatin1String(kIpInputMask));
        edit->setPlaceholderText(QLatin1String(kIpPlaceholder));
    }
}

void ConfDevUI::initDevListView()
{
    QTableView *view = ui->tabVDevList;
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setResizeContentsPrecision(kMeasuredListRows);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setColumnHidden(0, true);
    view->setColumnHidden(1, true);
}

void ConfDevUI::createDeviceListMenu()
{
    deviceListMenu = new DeviceListMenu(this);
    ui->tabVDevList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->tabVDevList, &QWidget::customContextMenuRequested, this, &ConfDevUI::showDeviceListMenu);
    connect(deviceListMenu->exportListAction(), &QAction::triggered, this,
            [this] { exportDeviceList(DeviceListExport::Form::List); });
    connect(deviceListMenu->exportSheetAction(), &QAction::triggered, this,
            [this] { exportDeviceList(DeviceListExport::Form::Sheet); });
    connect(deviceListMenu->backupModuleAction(), &QAction::triggered, this, &ConfDevUI::backupCurrentModule);
    connect(deviceListMenu->backupAllAction(), &QAction::triggered, this, &ConfDevUI::backupAllModules);
    connect(deviceListMenu->restoreAction(), &QAction::triggered, this, &ConfDevUI::restoreFromFile);
    connect(deviceListMenu->historyAction(), &QAction::triggered, this, &ConfDevUI::showModuleHistory);
    connect(deviceListMenu->scanSerialAction(), &QAction::triggered, this, &ConfDevUI::showSerialScan);
    addAction(deviceListMenu->trafficMonitorAction());
    connect(deviceListMenu->trafficMonitorAction(), &QAction::triggered, this,
            &ConfDevUI::showTrafficMonitor);
}

QString ConfDevUI::ipToString(quint32 ip)
{
    auto octet = [ip](int k) { return (ip >> (8 * k)) & 0xFF; };
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octet(0), 3, 10, QLatin1Char('0'))
        .arg(octet(1), 3, 10, QLatin1Char('0'))
        .arg(octet(2), 3, 10, QLatin1Char('0'))
        .arg(octet(3), 3, 10, QLatin1Char('0'));
}

QString ConfDevUI::macToString(quint64 mac)
{
    QStringList bytes;
    for (int k = 5; k >= 0; --k) {
        bytes << QStringLiteral("%1").arg((mac >> (8 * k)) & 0xFF, 2, 16, QLatin1Char('0'));
    }
    return bytes.join(QLatin1Char(':'));
}

// ---- Results from the modules ---------------------------------------------

void ConfDevUI::slotMbRwAnalysisFinishCb(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
{
    LOG_DEBUG(kLogLabel) << "slot slotMbRwAnalysisFinishCb";
    // Results of an interface that is not open (late answers after a close,
    // requests that ended with it) have nobody waiting for them.
    if (!mbFunc || (sender() && sender() != mbFunc)) {
        LOG_DEBUG(kLogLabel) << "result of a closed interface dropped" << static_cast<int>(func) << err;
        return;
    }
    // A backup or restore reports its own exchanges, module by module.
    if (fleetJob) {
        return;
    }
    if (mbFunc == udpMbFunc && confirmation.isUnconfirmed(mcuUid)) {
        const ModuleConfirmation::Read read = ModuleConfirmation::readOf(func);
        if (read != ModuleConfirmation::NoRead) {
            confirmModule(mcuUid, read);
        }
    }
    // The read that checks a write goes into the cache without a hint of
    // its own: the write's outcome is the hint.
    const bool readBack = changeLog.takeResult(err, func, pData, mcuUid);
    if (err != 0 && readBack) {
        return;
    }
    // A module without MQTT fails those reads: it stays silent on screen.
    if (err != 0 && func == VirMbFunction::R_MQTT_CONF_V1) {
        return;
    }
    if (err != 0) {
        reportFailedResult(err, func);
        return;
    }
    const bool serial = mbFunc == uartMbFunc && !readBack;
    switch (func) {
    case VirMbFunction::R_UART_CONF_V1:
        LOG_DEBUG(kLogLabel) << "ui deal MbFunction::R_UART_CONF_V1";
        saveUartConf(*static_cast<UART_CONF *>(pData), mcuUid);
        if (readBack) {
            updateDevListCell(mcuUid, 3, QString::number(entryFor(mcuUid).uart.devAddr));
        }
        if (serial) {
            appendHint(tr(ConfDevUiText::kGotUartConf));
            refreshDevList();
        }
        break;
    case VirMbFunction::R_ETH_CONF_V1:
        LOG_DEBUG(kLogLabel) << "ui deal MbFunction::R_ETH_CONF_V1";
        saveEthConf(*static_cast<ETH_CONF *>(pData), mcuUid);
        if (serial) {
            appendHint(tr(ConfDevUiText::kGotEthConf));
            refreshDevList();
        }
        break;
    case VirMbFunction::R_MQTT_CONF_V1:
        ui->grbMqtt->show();
        LOG_DEBUG(kLogLabel) << "ui deal MbFunction::R_MQTT_CONF_V1";
        saveMqttConf(*static_cast<MQTT_CONF *>(pData), mcuUid);
        if (serial) {
            appendHint(tr(ConfDevUiText::kGotMqttConf));
            refreshDevList();
        }
        break;
    case VirMbFunction::R_CAN_CONF_V1:
        LOG_DEBUG(kLogLabel) << "ui deal MbFunction::R_CAN_CONF_V1";
        saveCanConf(*static_cast<CAN_CONF *>(pData), mcuUid);
        if (serial) {
            appendHint(tr(ConfDevUiText::kGotCanConf));
            refreshDevList();
        }
        break;
    // A write's hint waits for its read-back.
    case VirMbFunction::W_UART_CONF_V1:
        updateDevListCell(mcuUid, 3, QString::number(entryFor(mcuUid).uart.devAddr));
        break;
    case VirMbFunction::W_ETH_CONF_V1:
        updateDevListCell(mcuUid, 5, ipToString(entryFor(mcuUid).eth.curIpAddr));
        break;
    case VirMbFunction::W_MQTT_CONF_V1:
    case VirMbFunction::W_CAN_CONF_V1:
        break;
    case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
        LOG_DEBUG(kLogLabel) << "ui deal MbFunction::R_DEV_COMM_DATA_A000_V1";
        dealDevCommData(*static_cast<DEV_COMM_DATA_A000 *>(pData));
        break;
    // A restart's result closes the interface through the change log, which
    // knows a restart's from a commit's.
    case VirMbFunction::W_DEV_CMD_V1:
        break;
    }
}

void ConfDevUI::reportFailedResult(int err, VirMbFunction::EFUNC func)
{
    const QString numbers = QStringLiteral("%1 %2,").arg(err).arg(static_cast<int>(func));
    if (mbFunc && mbFunc == udpMbFunc) {
        showWarningLater(tr(ConfDevUiText::kError), tr(ConfDevUiText::kNetworkDataError) + numbers +
                                                        tr(ConfDevUiText::kConnectionMayBeLost));
    } else if (mbFunc && mbFunc == uartMbFunc && func == VirMbFunction::R_DEV_COMM_DATA_A000_V1) {
        showWarningLater(tr(ConfDevUiText::kError), tr(ConfDevUiText::kSerialCheckList));
    } else if (mbFunc && mbFunc == uartMbFunc) {
        showWarningLater(tr(ConfDevUiText::kError),
                         tr(ConfDevUiText::kSerialError) +
                             QStringLiteral("%1_%2,").arg(err).arg(static_cast<int>(func)) +
                             tr(ConfDevUiText::kConnectionMayBeLost));
    }
    appendHint(tr(ConfDevUiText::kCommFailed));
}

// A module announced itself: ask for the blocks its interfaces carry.
void ConfDevUI::dealDevCommData(const DEV_COMM_DATA_A000 &info)
{
    const QString uid = uidWordsToString(info.uid0, info.uid1, info.uid2);
    if (!acceptsModule(uid)) {
        return;
    }
    // Over the network anybody can answer the search with made-up uids: a
    // uid becomes a module once it answers a read of its own.
    if (mbFunc == udpMbFunc && !devConfMap.contains(uid)) {
        if (confirmation.addUnconfirmed(uid, info)) {
            sendReads(uid, ModuleConfirmation::firstRead(info.interfaceMask));
        }
        return;
    }
    sendReads(uid, ModuleConfirmation::blockReads(info.interfaceMask));
    saveDevInfo(info, uid);
    if (mbFunc == uartMbFunc) {
        curMcuUid = uid;
        appendHint(QLatin1Char('\n') + tr(ConfDevUiText::kDeviceConnected));
        refreshDevList();
    }
}

// In the order the blocks have always been asked for.
void ConfDevUI::sendReads(const QString &mcuUid, ModuleConfirmation::Reads reads)
{
    if (!mbFunc) {
        return;
    }
    if (reads & ModuleConfirmation::UartRead) {
        mbFunc->readUartConf(mcuUid);
    }
    if (reads & ModuleConfirmation::CanRead) {
        mbFunc->readCanConf(mcuUid);
    }
    if (reads & ModuleConfirmation::EthRead) {
        mbFunc->readEthConf(mcuUid);
    }
    if (reads & ModuleConfirmation::MqttRead) {
        mbFunc->readMqttConf(mcuUid);
    }
    if (reads & ModuleConfirmation::DeviceInformationRead) {
        mbFunc->readDevCommData(mcuUid);
    }
}

// The uid answered a read of its own: a module, cached with its search
// answer; its other blocks are asked for a few modules at a time.
void ConfDevUI::confirmModule(const QString &mcuUid, ModuleConfirmation::Read answered)
{
    const DEV_COMM_DATA_A000 info = confirmation.confirm(mcuUid);
    DEV_CONF_DATA entry = entryFor(mcuUid);
    entry.devInfo = info;
    devConfMap.insert(mcuUid, entry);
    confirmation.queueReads(mcuUid, ModuleConfirmation::laterReads(info.interfaceMask) &
                                        ~ModuleConfirmation::Reads(answered));
    // The last one the grace waited for: it ends from the event loop, after
    // this result has been stored.
    if (confirmationGrace->isActive() && confirmation.unconfirmedCount() == 0) {
        confirmationGrace->start(0);
    }
}

// A confirmed restart ends the connection: the module is about to go away.
void ConfDevUI::reportRestart()
{
    closeConnection();
    appendHint(tr(ConfDevUiText::kRestarting));
}

// ---- Checking writes ---------------------------------------------------------

// Sent from the handler of the commit's result, as the reads after a search
// answer are: the port queues it behind what is already under way.
void ConfDevUI::sendReadBack(const QString &mcuUid, ConfigBlock block)
{
    if (mbFunc) {
        BlockRequests::read(block).send(mbFunc, mcuUid);
    }
}

void ConfDevUI::reportWriteChecked(ConfigBlock block, const QVector<ConfigDiff::Difference> &differences)
{
    if (differences.isEmpty()) {
        appendHint(tr(writtenHint(block)));
        return;
    }
    QStringList lines{tr(ConfDevUiText::kReadBackDiffers)};
    for (const ConfigDiff::Difference &difference : differences) {
        lines << tr(ConfDevUiText::kWrittenAndReadBack)
                     .arg(difference.path(), difference.leftText(), difference.rightText());
    }
    showWarningLater(tr(ConfDevUiText::kWriteNotConfirmedTitle), lines.join(QLatin1Char('\n')));
    appendHint(tr(ConfDevUiText::kWriteNotConfirmed).arg(ConfigBlockText::of(block)));
}

void ConfDevUI::reportReadBackFailed(ConfigBlock block, int err)
{
    appendHint(tr(ConfDevUiText::kReadBackFailed).arg(ConfigBlockText::of(block)).arg(err));
}

const char *ConfDevUI::writtenHint(ConfigBlock block)
{
    switch (block) {
    case ConfigBlock::Uart:
        return ConfDevUiText::kUartWritten;
    case ConfigBlock::Ethernet:
        return ConfDevUiText::kEthWritten;
    case ConfigBlock::Mqtt:
        return ConfDevUiText::kMqttWritten;
    case ConfigBlock::Can:
        return ConfDevUiText::kCanWritten;
    }
    return ConfDevUiText::kUartWritten;
}

// ---- Cache -------------------------------------------------------------------

// Over the network the all-ones uid would address every module, so such a
// module is named in the hint box and never becomes a row; and the list has
// a ceiling, whatever answers.
bool ConfDevUI::acceptsModule(const QString &mcuUid)
{
    if (mbFunc == udpMbFunc && UdpRequestTracker::isAllModules(mcuUid)) {
        appendHint(tr(ConfDevUiText::kModuleWithoutIdentity));
        return false;
    }
    if (devConfMap.size() + confirmation.unconfirmedCount() >= kMaxModules && !devConfMap.contains(mcuUid) &&
        !confirmation.isUnconfirmed(mcuUid)) {
        if (!moduleCeilingReported) {
            moduleCeilingReported = true;
            appendHint(tr(ConfDevUiText::kTooManyModules).arg(kMaxModules));
        }
        return false;
    }
    return true;
}

DEV_CONF_DATA ConfDevUI::entryFor(const QString &mcuUid) const
{
    const auto found = devConfMap.constFind(mcuUid);
    if (found != devConfMap.constEnd()) {
        return found.value();
    }
    DEV_CONF_DATA entry;
    entry.mcuUid = mcuUid;
    return entry;
}

// Where a module's results go, changed in place. Over the network only a
// module that answered a read of its own has an entry: results for any
// other uid are dropped.
DEV_CONF_DATA *ConfDevUI::cacheEntry(const QString &mcuUid)
{
    const auto found = devConfMap.find(mcuUid);
    if (found != devConfMap.end()) {
        return &found.value();
    }
    if (mbFunc == udpMbFunc || !acceptsModule(mcuUid)) {
        return nullptr;
    }
    return &devConfMap.insert(mcuUid, entryFor(mcuUid)).value();
}

void ConfDevUI::saveDevInfo(DEV_COMM_DATA_A000 info, QString mcuUid)
{
    if (DEV_CONF_DATA *entry = cacheEntry(mcuUid)) {
        entry->devInfo = info;
    }
}

void ConfDevUI::saveUartConf(UART_CONF conf, QString mcuUid)
{
    if (DEV_CONF_DATA *entry = cacheEntry(mcuUid)) {
        entry->uart = conf;
        entry->markRead(ConfigBlock::Uart);
    }
}

void ConfDevUI::saveEthConf(ETH_CONF conf, QString mcuUid)
{
    if (DEV_CONF_DATA *entry = cacheEntry(mcuUid)) {
        entry->eth = conf;
        entry->markRead(ConfigBlock::Ethernet);
    }
}

void ConfDevUI::saveMqttConf(MQTT_CONF conf, QString mcuUid)
{
    if (DEV_CONF_DATA *entry = cacheEntry(mcuUid)) {
        entry->mqtt = conf;
        entry->markRead(ConfigBlock::Mqtt);
    }
}

void ConfDevUI::saveCanConf(CAN_CONF conf, QString mcuUid)
{
    if (DEV_CONF_DATA *entry = cacheEntry(mcuUid)) {
        entry->can = conf;
        entry->markRead(ConfigBlock::Can);
    }
}

// ---- Showing a module --------------------------------------------------------

void ConfDevUI::showUartConf(UART_CONF conf)
{
    choices->showCode(ui->cbxUartProtocol, static_cast<int>(conf.protocol));
    choices->showCode(ui->cbxUartBaud, conf.baud);
    choices->showCode(ui->cbxUartStopBits, static_cast<int>(conf.stopBits));
    choices->showCode(ui->cbxUartParity, static_cast<int>(conf.parity));
    ui->sbxUartSetDevAddr->setValue(static_cast<int>(conf.devAddr));
    ui->sbxUartAsciiAutoSend->setValue(conf.asciiAutoSendMs);
    choices->showCode(ui->cbxUartAsciiAutoSendSw, static_cast<int>(conf.asciiAutoSend));
}

void ConfDevUI::showEthConf(ETH_CONF conf)
{
    ui->cboEthDhcp->setChecked(conf.dhcp == 1);
    ui->ltxIpAddr->setText(ipToString(conf.ipAddr));
    ui->ltxtMask->setText(ipToString(conf.netMask));
    ui->ltxGetway->setText(ipToString(conf.gateway));
    ui->ltxtDns1->setText(ipToString(conf.dns1));
    ui->ltxtDns2->setText(ipToString(conf.dns2));
}

void ConfDevUI::showMqttConf(const MQTT_CONF &conf)
{
    ui->cboEnMqtt->setChecked(conf.enable);
    ui->cbxMqttSubType->setCurrentIndex(ui->cbxMqttSubType->findData(conf.pubMode));
    ui->dsbMinOrAutoSpaceSendSec->setValue(static_cast<double>(conf.intervalSec));
    ui->ltxMqttPubSubject->setText(conf.pubTopic);
    ui->ltxMqttSubSubject->setText(conf.subTopic);
    ui->cbxMqttType->setCurrentIndex(ui->cbxMqttType->findData(conf.mqttType));
    ui->ltxMqttServerAddr->setText(conf.serverAddr);
    ui->sbxMqttServerPort->setValue(conf.serverPort);
    if (conf.mqttType == CodeTables::GenericBroker) {
        ui->ltxMqttUserName->setText(conf.userName);
        ui->ltxMqttPassword->setText(conf.password);
        ui->ltxMqttClient->setText(conf.clientId);
        ui->ltxMqttAliyunProductKey->clear();
        ui->ltxMqttAliyunDeviceName->clear();
        ui->ltxMqttAliyunDeviceSecret->clear();
    } else if (conf.mqttType == CodeTables::Aliyun) {
        ui->ltxMqttUserName->clear();
        ui->ltxMqttPassword->clear();
        ui->ltxMqttClient->clear();
        ui->ltxMqttAliyunProductKey->setText(conf.productKey);
        ui->ltxMqttAliyunDeviceName->setText(conf.deviceName);
        ui->ltxMqttAliyunDeviceSecret->setText(conf.deviceSecret);
    }
}

void ConfDevUI::showCanConf(CAN_CONF conf)
{
    ui->sbxCanSetDevAddr->setValue(conf.devAddr);
    choices->showCode(ui->cbxCanBaud, conf.baudKbps);
}

// ---- Device list -------------------------------------------------------------

QStringList ConfDevUI::devListHeaders() const
{
    return {QStringLiteral("uuid"),          tr(ConfDevUiText::kColumnNumber),
            tr(ConfDevUiText::kColumnModel), tr(ConfDevUiText::kColumnSerialAddress),
            QStringLiteral("MAC"),           tr(ConfDevUiText::kColumnCurrentIp)};
}

// Rebuilds the list from the cache, keeping the selected module selected even
// when its row moves, and shows it.
void ConfDevUI::refreshDevList()
{
    const QString remembered =
        devListModel->text(ui->tabVDevList->currentIndex().row(), DeviceListModel::UidColumn);
    // Measured once the rows are in: left in its resize-to-contents mode, the
    // header would measure them during the reset as well.
    ui->tabVDevList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    devListModel->markCurrentIps(sharedIpMarks());
    devListModel->replaceRows(devListHeaders(), devConfMap);
    // The reset shows every column again, an empty list's too.
    initDevListView();
    if (devListModel->rowCount() == 0) {
        return;
    }
    const int chosen = qMax(0, devListModel->rowOf(remembered));
    ui->tabVDevList->selectRow(chosen);
    const QModelIndex chosenIndex = devListModel->index(chosen, DeviceListModel::UidColumn);
    curMcuUid = chosenIndex.data().toString();
    emit ui->tabVDevList->clicked(chosenIndex);
}

// Rows of the view can outlive the cache (it is cleared at the start of a
// search), so rows are read through the model and a missing one reads empty.
void ConfDevUI::on_tabVDevList_clicked(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row > devConfMap.size()) {
        return;
    }
    curMcuUid = devListModel->text(row, DeviceListModel::UidColumn);
    const DEV_CONF_DATA entry = entryFor(curMcuUid);
    showUartConf(entry.uart);
    showEthConf(entry.eth);
    showMqttConf(entry.mqtt);
    showCanConf(entry.can);
}

void ConfDevUI::updateDevListCell(const QString &mcuUid, int column, const QString &text)
{
    const int row = ui->tabVDevList->currentIndex().row();
    if (row > devConfMap.size() || devListModel->text(row, DeviceListModel::UidColumn) != mcuUid) {
        return;
    }
    devListModel->setText(row, column, text);
}

// ---- The device list's menu ---------------------------------------------------

// A right click on a row makes that module the current one first, as a
// left click does, so the menu's module actions are about the row clicked.
void ConfDevUI::showDeviceListMenu(const QPoint &position)
{
    const QModelIndex index = ui->tabVDevList->indexAt(position);
    if (index.isValid()) {
        ui->tabVDevList->selectRow(index.row());
        on_tabVDevList_clicked(index);
    }
    const bool moduleChosen = mbFunc && !curMcuUid.isEmpty() && devConfMap.contains(curMcuUid);
    deviceListMenu->enableFor(mbFunc ? devConfMap.size() : 0, moduleChosen);
    deviceListMenu->popup(ui->tabVDevList->viewport()->mapToGlobal(position));
}

// The file dialog is the toolkit's own (not the platform's), opened
// without blocking, so the choice arrives as a signal like any other.
void ConfDevUI::exportDeviceList(DeviceListExport::Form form)
{
    const ExportTexts &texts = exportTexts(form);
    const QString folder = FleetFileDialogs::rememberedFolder(kExportFolderKey);
    auto *dialog =
        new QFileDialog(this, tr(texts.title), QDir(folder).filePath(QLatin1String(texts.fileName)),
                        tr(ConfDevUiText::kCsvFiles));
    dialog->setObjectName(QLatin1String(texts.dialogName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, form](const QString &path) { writeDeviceList(path, form); });
    dialog->open();
}

void ConfDevUI::writeDeviceList(const QString &path, DeviceListExport::Form form)
{
    FleetFileDialogs::rememberFolder(kExportFolderKey, QFileInfo(path).absolutePath());
    QVector<ModuleConfig> modules;
    for (int row = 0; row < devListModel->rowCount(); ++row) {
        modules << readConfig(entryFor(devListModel->index(row, 0).data().toString()));
    }
    QString error;
    const ExportTexts &texts = exportTexts(form);
    if (!DeviceListExport::write(path, modules, form, &error)) {
        LOG_WARN(kLogLabel) << "device list not exported:" << error;
        showWarning(tr(ConfDevUiText::kError),
                    tr(texts.notExported).arg(QDir::toNativeSeparators(path), error));
        return;
    }
    appendHint(tr(texts.exported).arg(QDir::toNativeSeparators(path)));
}

void ConfDevUI::backupCurrentModule()
{
    if (hasCurrentModule()) {
        startBackup({curMcuUid});
    }
}

void ConfDevUI::backupAllModules()
{
    if (!mbFunc) {
        showWarning(tr(ConfDevUiText::kError), tr(ConfDevUiText::kConnectFirst));
        return;
    }
    // The rows, not the cache: a module that answered after the list was
    // built is not shown, and so not among "all".
    QStringList listed;
    const QAbstractItemModel *rows = ui->tabVDevList->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        listed << rows->index(row, 0).data().toString();
    }
    startBackup(listed);
}

void ConfDevUI::startBackup(const QStringList &mcuUids)
{
    if (!readyForFleetJob()) {
        return;
    }
    const QString folder = FleetFileDialogs::chooseBackupFolder(this);
    if (folder.isEmpty() || !mbFunc) {
        return;
    }
    QVector<ModuleConfig::Device> modules;
    for (const QString &uid : mcuUids) {
        modules << ModuleConfig::deviceFrom(entryFor(uid).devInfo);
    }
    auto *backup = new WindowBackup(mbFunc, linkTargetFor(curMcuUid), this);
    beginFleetJob(backup);
    backup->start(folder, modules);
}

void ConfDevUI::restoreFromFile()
{
    if (!hasCurrentModule() || !readyForFleetJob()) {
        return;
    }
    const QString path = FleetFileDialogs::chooseRestoreFile(this);
    if (path.isEmpty() || !mbFunc) {
        return;
    }
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    if (!ModuleConfigJson::load(path, &document, &problems)) {
        QStringList reasons;
        for (const ConfigProblem &problem : problems) {
            reasons << FactText::problem(problem);
        }
        showWarning(tr(ConfDevUiText::kRestoreTitle),
                    tr(ConfDevUiText::kRestoreFileUnusable)
                        .arg(QDir::toNativeSeparators(path), reasons.join(QLatin1Char('\n'))));
        return;
    }
    auto *restore = new WindowRestore(mbFunc, linkTargetFor(curMcuUid), this);
    connect(restore, &WindowRestore::changesWritten, &history, &WindowHistory::record);
    beginFleetJob(restore);
    restore->start(document, path);
}

// Not while the window itself waits for modules: their answers would be
// the job's, and the job's the window's.
bool ConfDevUI::readyForFleetJob()
{
    if (fleetJob || serialOpening->isRunning() || searchTimer->isActive()) {
        appendHint(tr(ConfDevUiText::kFleetJobBusy));
        return false;
    }
    return true;
}

LinkTarget ConfDevUI::linkTargetFor(const QString &mcuUid) const
{
    LinkTarget target;
    target.uid = mcuUid;
    if (mbFunc == uartMbFunc) {
        target.transport = Transport::Serial;
        target.portName = openingLine.portName;
        target.baud = openingLine.baud;
        target.parity = openingLine.parity;
        target.stopBits = openingLine.stopBits;
        target.address = openingLine.address;
    }
    return target;
}

void ConfDevUI::beginFleetJob(FleetJob *job)
{
    fleetJob = job;
    connect(job, &FleetJob::hint, this, &ConfDevUI::appendHint);
    connect(job, &FleetJob::moduleChanged, this, &ConfDevUI::showModuleConfig);
    connect(job, &FleetJob::finished, this, &ConfDevUI::endFleetJob);
    heldButtons.clear();
    for (QPushButton *button : actionButtons()) {
        if (button->isEnabled()) {
            heldButtons << button;
            button->setEnabled(false);
        }
    }
}

void ConfDevUI::endFleetJob()
{
    if (fleetJob) {
        fleetJob->disconnect(this);
        fleetJob->deleteLater();
        fleetJob = nullptr;
    }
    for (QPushButton *button : qAsConst(heldButtons)) {
        button->setEnabled(true);
    }
    heldButtons.clear();
}

// The job may be on the call stack (a port that closes while a request
// goes out): it is told to stop and deleted from the event loop.
void ConfDevUI::abortFleetJob()
{
    if (fleetJob) {
        fleetJob->abort();
    }
    endFleetJob();
}

// What a restore left in the module: the cache, its row and, for the
// current module, the form.
void ConfDevUI::showModuleConfig(const ModuleConfig &config)
{
    if (!devConfMap.contains(config.device.uid)) {
        return;
    }
    storeInCache(config, &devConfMap[config.device.uid]);
    refreshDevList();
}

void ConfDevUI::showModuleHistory()
{
    if (curMcuUid.isEmpty()) {
        return;
    }
    auto *dialog = new HistoryDialog(WindowHistory::path(), curMcuUid, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// One scan dialog, kept for the window's life: a second scan of the same port
// could not open it, and the last results stay for the next look. A module
// chosen there fills the connection dialog, which then opens.
void ConfDevUI::showSerialScan()
{
    auto *dialog = findChild<SerialScanDialog *>();
    if (!dialog) {
        dialog = new SerialScanDialog(this);
        connect(dialog, &SerialScanDialog::moduleChosen, this, [this](const SerialScanHit &hit) {
            dlgConnPort.chooseSerialModule(hit.portName, hit.baud, hit.parity, hit.address);
            on_btnSelectCommPort_clicked();
        });
    }
    dialog->show();
    dialog->raise();
}

// One monitor for the window's life: closing it only hides it (and stops
// its listening), so the frames it holds are there when it is opened again.
void ConfDevUI::showTrafficMonitor()
{
    if (!trafficMonitor) {
        trafficMonitor = new TrafficMonitorDialog(this);
    }
    trafficMonitor->show();
    trafficMonitor->raise();
    trafficMonitor->activateWindow();
}

// ---- Opening and closing -----------------------------------------------------

void ConfDevUI::on_btnSelectCommPort_clicked()
{
    dlgConnPort.show();
    dlgConnPort.retranslate();
}

void ConfDevUI::commPortInfHasChanged()
{
    if (dlgConnPort.isUseEth()) {
        ui->btnSelectCommPort->setText(tr(ConfDevUiText::kChosenInterface) + QLatin1Char(' ') +
                                       tr(ConfDevUiText::kEthernet));
    } else if (dlgConnPort.isUseUart()) {
        ui->btnSelectCommPort->setText(tr(ConfDevUiText::kChosenInterface) + QLatin1Char(' ') +
                                       dlgConnPort.getPortName() + QLatin1Char(' ') +
                                       tr(ConfDevUiText::kAddress) +
                                       QString::number(dlgConnPort.getDevAddr() & 0xFF));
    }
    ui->btnConnDev->setText(tr(ConfDevUiText::kConnectDevice));
    ui->btnConnDev->setEnabled(true);
}

void ConfDevUI::on_btnConnDev_clicked()
{
    if (ui->btnConnDev->text() != tr(ConfDevUiText::kConnectDevice)) {
        closeConnection();
    } else if (dlgConnPort.isUseEth()) {
        openEthernet();
    } else if (dlgConnPort.isUseUart()) {
        openSerial();
    }
}

void ConfDevUI::openEthernet()
{
    uartMbFunc->port->closePort();
    if (udpMbFunc->port->connectPort() != 0 && udpMbFunc->port->replyPortInUse()) {
        // Searching would only end in "no device found": say what is wrong.
        const QString text = tr(ConfDevUiText::kReplyPortInUse).arg(ModbusPortForUdpBroadcast::kLocalPort);
        LOG_WARN(kLogLabel) << "udp reply port in use";
        appendHint(text);
        showWarning(tr(ConfDevUiText::kError), text);
        return;
    }
    forgetModules();
    mbFunc = udpMbFunc;
    ui->btnSelectCommPort->setEnabled(false);
    ui->btnConnDev->setText(tr(ConfDevUiText::kDisconnect));
    ui->btnEthSearchDev->show();
    ui->btntReadConf->hide();
    appendHint(tr(ConfDevUiText::kUsingEthernet));
    // Every module on the segment answers; the list is built when the wait ends.
    mbFunc->readDevCommData(QLatin1String(UdpRequestTracker::kAllModules));
    searchTimer->start(ModuleSearch::kWaitMs);
}

// The opening runs in steps on timers, so the window stays responsive while
// the mode-switch command is on the line and the module settles; the buttons
// wait until it has ended.
void ConfDevUI::openSerial()
{
    if (serialOpening->isRunning()) {
        return;
    }
    ui->btnEthSearchDev->hide();
    ui->btntReadConf->show();
    udpMbFunc->port->closePort();
    mbFunc = uartMbFunc;
    openingLine = LinkTarget();
    openingLine.transport = Transport::Serial;
    openingLine.portName = dlgConnPort.getPortName();
    openingLine.baud = dlgConnPort.getBaud();
    openingLine.address = dlgConnPort.getDevAddr() & 0xFF;
    openingLine.parity = dlgConnPort.getParity();
    openingLine.stopBits = dlgConnPort.getStopBits();
    for (QPushButton *button : actionButtons()) {
        button->setEnabled(false);
    }
    serialOpening->start(openingLine);
}

void ConfDevUI::serialMasterConnected()
{
    endSerialOpening();
    serialOpened(openingLine.portName);
}

void ConfDevUI::serialOpeningFailed()
{
    endSerialOpening();
    reportSerialOpenFailure(openingLine.portName);
}

void ConfDevUI::endSerialOpening()
{
    serialOpening->cancel();
    for (QPushButton *button : actionButtons()) {
        button->setEnabled(true);
    }
}

void ConfDevUI::reportSerialOpenFailure(const QString &portName)
{
    showWarning(tr(ConfDevUiText::kOpenSerialFailedTitle),
                tr(ConfDevUiText::kOpenSerialFailed).arg(portName) + QStringLiteral("，") +
                    tr(ConfDevUiText::kSerialMayBeBusy) + QLatin1Char('!'));
    LOG_WARN(kLogLabel) << "connect uart port:" << portName << "failed";
    appendHint(tr(ConfDevUiText::kOpenSerialFailed).arg(portName));
}

void ConfDevUI::serialOpened(const QString &portName)
{
    LOG_INFO(kLogLabel) << "connect uart port:" << portName;
    ui->btnSelectCommPort->setEnabled(false);
    ui->btnConnDev->setText(tr(ConfDevUiText::kDisconnect));
    ui->btnEthSearchDev->hide();
    ui->btntReadConf->show();
    appendHint(tr(ConfDevUiText::kUsingSerialPort).arg(portName));
    on_btntReadConf_clicked();
}

// Everything that talks to a module or changes the interface.
QList<QPushButton *> ConfDevUI::actionButtons() const
{
    return {ui->btnSelectCommPort, ui->btnConnDev,  ui->btnEthSearchDev, ui->btntReadConf, ui->btnResetDev,
            ui->btnWUartConf,      ui->btnWEthConf, ui->btnWEthMqtt,     ui->btnWCanConf};
}

void ConfDevUI::closeConnection()
{
    abortFleetJob();
    // No interface first: what the ports finish while closing is not news.
    mbFunc = nullptr;
    changeLog.abandonPending();
    if (serialOpening->isRunning()) {
        endSerialOpening();
    }
    udpMbFunc->port->closePort();
    uartMbFunc->port->closePort();
    ui->btnConnDev->setText(tr(ConfDevUiText::kConnectDevice));
    appendHint(tr(ConfDevUiText::kInterfaceClosed));
    ui->btnSelectCommPort->setEnabled(true);
    ui->btnEthSearchDev->hide();
    ui->btntReadConf->hide();
    forgetModules();
    refreshDevList();
}

// The port has closed itself and ended what it held: the window goes back to
// where it was before connecting, so nothing looks connected that is not.
void ConfDevUI::slotSerialLineLost(int err)
{
    LOG_WARN(kLogLabel) << "serial line lost" << err;
    if (mbFunc != uartMbFunc) {
        return;
    }
    closeConnection();
    const QString text = tr(ConfDevUiText::kSerialLineLost);
    appendHint(text);
    showWarningLater(tr(ConfDevUiText::kError), text);
}

// ---- Ethernet search ---------------------------------------------------------

void ConfDevUI::on_btnEthSearchDev_clicked()
{
    if (!mbFunc) {
        showWarning(tr(ConfDevUiText::kError), tr(ConfDevUiText::kConnectFirst));
        return;
    }
    forgetModules();
    udpMbFunc->searchDevByEth(QLatin1String(UdpRequestTracker::kAllModules));
    searchTimer->start(ModuleSearch::kWaitMs);
    ui->btnEthSearchDev->setEnabled(false);
    ui->btnConnDev->setEnabled(false);
}

void ConfDevUI::slotSearchEthDev()
{
    // A serial opening started after the interface was closed keeps its
    // buttons until it ends.
    if (!serialOpening->isRunning()) {
        ui->btnEthSearchDev->setEnabled(true);
        ui->btnConnDev->setEnabled(true);
    }
    // Uids still waiting for the answer to their first read: the modules
    // confirmed so far are listed now, the report follows the grace.
    if (mbFunc == udpMbFunc && confirmation.unconfirmedCount() > 0) {
        refreshDevList();
        confirmationGrace->start(kConfirmationGraceMs);
        return;
    }
    reportSearchResult();
}

void ConfDevUI::endConfirmationGrace()
{
    const int unconfirmed = confirmation.dropUnconfirmed();
    if (unconfirmed > 0) {
        LOG_WARN(kLogLabel) << "answers to the search from uids that answered no read:" << unconfirmed;
        appendHint(tr(ConfDevUiText::kUnconfirmedAnswers).arg(unconfirmed));
    }
    reportSearchResult();
}

void ConfDevUI::reportSearchResult()
{
    sharedIps = sharedCurrentIps(devConfMap);
    refreshDevList();
    const int found = devConfMap.size();
    if (found > 1) {
        appendHint(tr(ConfDevUiText::kDevicesFound).arg(found) + QLatin1Char(',') +
                   tr(ConfDevUiText::kChooseDevice));
    } else if (found == 1) {
        appendHint(tr(ConfDevUiText::kOneDeviceFound));
    } else {
        showWarning(tr(ConfDevUiText::kFailure), tr(ConfDevUiText::kNoDeviceFound));
    }
    warnAboutSharedIps();
}

QHash<QString, QString> ConfDevUI::sharedIpMarks() const
{
    QHash<QString, QString> marks;
    for (auto it = sharedIps.cbegin(); it != sharedIps.cend(); ++it) {
        const QString toolTip = tr(ConfDevUiText::kSharedIpTip) + QLatin1Char(' ') + ipToString(it.key());
        for (const QString &mcuUid : it.value()) {
            marks.insert(mcuUid, toolTip);
        }
    }
    return marks;
}

// Two modules on one address answer for each other on the network: the
// search names every such address, and their rows stand out.
void ConfDevUI::warnAboutSharedIps()
{
    for (auto it = sharedIps.cbegin(); it != sharedIps.cend(); ++it) {
        appendHint(
            tr(ConfDevUiText::kSharedIp).arg(ipToString(it.key()), it.value().join(QStringLiteral(", "))));
    }
}

// ---- Writing -----------------------------------------------------------------

bool ConfDevUI::hasCurrentModule()
{
    if (!mbFunc) {
        showWarning(tr(ConfDevUiText::kError), tr(ConfDevUiText::kConnectFirst));
        return false;
    }
    if (curMcuUid.isEmpty() || (mbFunc == udpMbFunc && UdpRequestTracker::isAllModules(curMcuUid))) {
        showWarning(tr(ConfDevUiText::kError), tr(ConfDevUiText::kNoCurrentDevice));
        return false;
    }
    return true;
}

void ConfDevUI::on_btnWUartConf_clicked()
{
    if (!hasCurrentModule() || missesChoices({{ui->cbxUartBaud, ConfDevUiText::kChooseUartBaud},
                                              {ui->cbxUartStopBits, ConfDevUiText::kChooseStopBits}})) {
        return;
    }
    UART_CONF conf;
    // A box showing no item writes the ASCII protocol, no parity and
    // automatic sending.
    conf.protocol = static_cast<quint32>(shownCode(ui->cbxUartProtocol, CodeTables::ZtAscii));
    conf.baud = shownCode(ui->cbxUartBaud, 0);
    // A count, as a read gives it and the cache holds it.
    conf.stopBits = shownCode(ui->cbxUartStopBits) == 1 ? 1 : 2;
    conf.parity = static_cast<quint32>(shownCode(ui->cbxUartParity, CodeTables::ParityNone));
    conf.devAddr = static_cast<quint32>(ui->sbxUartSetDevAddr->value()) & 0xFF;
    conf.asciiAutoSend = static_cast<quint32>(shownCode(ui->cbxUartAsciiAutoSendSw, kAutoSendCode));
    conf.asciiAutoSendMs = ui->sbxUartAsciiAutoSend->value();
    keepReportedCodes(conf, entryFor(curMcuUid).uart);
    ModuleConfig document;
    document.uart = conf;
    if (refusesValues(ConfigBlock::Uart, document, tr(ConfDevUiText::kError))) {
        return;
    }
    logWrite(ConfigBlock::Uart, document);
    if (devConfMap.contains(curMcuUid)) {
        devConfMap[curMcuUid].uart = conf;
    }
    sendWrite(ConfigBlock::Uart, document);
}

// A box without a choice (blank, or left over by a display that met a value
// it has no item for) would send whatever it happens to hold: the write
// sends nothing and one notice names every box to choose in.
bool ConfDevUI::missesChoices(std::initializer_list<RequiredChoice> required)
{
    QStringList requests;
    for (const RequiredChoice &choice : required) {
        if (choices->lacksChoice(choice.box)) {
            requests << tr(choice.request);
        }
    }
    if (requests.isEmpty()) {
        return false;
    }
    showWarning(tr(ConfDevUiText::kError), requests.join(QLatin1Char('\n')));
    return true;
}

// Each number and text of the block through the checks a document's values
// pass, before anything is sent: a text the module cannot keep as typed, a
// number its register cannot hold. Choices keep codes the module reported
// and come from the boxes, addresses are judged as typed: not here.
bool ConfDevUI::refusesValues(ConfigBlock block, const ModuleConfig &document, const QString &title)
{
    for (const ConfigField *field : ConfigField::inBlock(block)) {
        const ConfigField::Kind kind = field->kind();
        const bool judged = kind == ConfigField::Kind::Integer || kind == ConfigField::Kind::Real ||
                            kind == ConfigField::Kind::Text;
        if (!judged || !field->appliesTo(document)) {
            continue;
        }
        const QVector<ConfigProblem> problems = ConfigValidator::checkValue(*field, field->value(document));
        if (ConfigProblem::anyError(problems)) {
            showWarning(title, FactText::refusal(problems.first(), labelOf(field->path())));
            return true;
        }
    }
    return false;
}

// The label beside the field's widget, as the user reads it.
QString ConfDevUI::labelOf(const QString &path) const
{
    const std::pair<const char *, const QLabel *> labels[] = {
        {"uart.address", ui->label_34},
        {"uart.asciiAutoSendMs", ui->label_asciiAutoSendSpaceMs},
        {"can.address", ui->label_45},
        {"mqtt.intervalSec", ui->labMinOrAutoSpacePub},
        {"mqtt.serverAddress", ui->labMqttServerAddr},
        {"mqtt.serverPort", ui->labMqttServerPort},
        {"mqtt.userName", ui->labMqttUserName},
        {"mqtt.password", ui->labMqttPassword},
        {"mqtt.clientId", ui->labMqttSubject_3},
        {"mqtt.productKey", ui->labMqttServerAddr_3},
        {"mqtt.deviceName", ui->labMqttServerPort_2},
        {"mqtt.deviceSecret", ui->labMqttUserName_2},
        {"mqtt.publishTopic", ui->labMqttPub},
        {"mqtt.subscribeTopic", ui->labMqttSub}};
    for (const auto &entry : labels) {
        if (path == QLatin1String(entry.first)) {
            return entry.second->text();
        }
    }
    return path;
}

// A code the tool does not know (a protocol above Modbus RTU, parity 3,
// auto-send above 1) travels back as the module reported it, unless the user
// has picked an item since: the box only shows what it held before, and the
// auto-send switch is hidden under Modbus RTU, where it cannot be chosen.
// The ASCII protocol is known but has no item: the box offers Modbus RTU
// alone, the protocol the tool sets up, and a write moves the module there.
void ConfDevUI::keepReportedCodes(UART_CONF &conf, const UART_CONF &reported) const
{
    if (reported.protocol > CodeTables::ModbusRtu && choices->lacksChoice(ui->cbxUartProtocol)) {
        conf.protocol = reported.protocol;
    }
    if (choices->lacksChoice(ui->cbxUartParity)) {
        conf.parity = reported.parity;
    }
    if (choices->lacksChoice(ui->cbxUartAsciiAutoSendSw)) {
        conf.asciiAutoSend = reported.asciiAutoSend;
    }
}

void ConfDevUI::on_btnWEthConf_clicked()
{
    if (!hasCurrentModule()) {
        return;
    }
    ui->cboEthDhcp->setChecked(false);
    ETH_CONF conf = entryFor(curMcuUid).eth;
    const quint32 cachedIp = conf.ipAddr;
    conf.curIpAddr = cachedIp;
    qDebug() << "ipv4" << cachedIp << cachedIp;
    conf.ethProtocol = 6;
    conf.dhcp = ui->cboEthDhcp->isChecked() ? 1 : 0;

    ModuleConfig document;
    document.eth = conf;
    const struct
    {
        const char *path;
        QLineEdit *edit;
        const char *formatError;
    } addresses[] = {{"eth.ip", ui->ltxIpAddr, ConfDevUiText::kIpFormatError},
                     {"eth.mask", ui->ltxtMask, ConfDevUiText::kMaskFormatError},
                     {"eth.gateway", ui->ltxGetway, ConfDevUiText::kGatewayFormatError},
                     {"eth.dns1", ui->ltxtDns1, ConfDevUiText::kDns1FormatError},
                     {"eth.dns2", ui->ltxtDns2, ConfDevUiText::kDns2FormatError}};
    // A malformed field stops the write: judged as a document's address is,
    // it would otherwise travel changed and could leave the module at a
    // network address. The DNS rows are hidden, but a hidden row only holds
    // what a display or the defaults put there, always a whole address; a
    // row the user can edit is visible.
    for (const auto &address : addresses) {
        const ConfigField &field = *ConfigField::find(QLatin1String(address.path));
        const QJsonValue typed(address.edit->text());
        if (ConfigProblem::anyError(ConfigValidator::checkValue(field, typed))) {
            showWarning(tr(ConfDevUiText::kNetworkConfTitle), tr(address.formatError));
            return;
        }
        field.setValue(document, typed);
    }
    if (!acceptsAddresses(document)) {
        return;
    }
    conf = *document.eth;
    logWrite(ConfigBlock::Ethernet, document);
    if (devConfMap.contains(curMcuUid)) {
        devConfMap[curMcuUid].eth = conf;
    }
    qDebug() << "ipv4" << cachedIp << conf.ipAddr;
    sendWrite(ConfigBlock::Ethernet, document);
}

// The write sends a static address (DHCP off): the configuration's own
// checks say which the module can have, the address's own faults first.
// Their warnings (a gateway outside the subnet) do not stop the window.
bool ConfDevUI::acceptsAddresses(const ModuleConfig &document)
{
    const QVector<ConfigProblem> problems = ConfigValidator::checkTogether(document);
    const ConfigProblem *refused = nullptr;
    for (const ConfigProblem &problem : problems) {
        if (problem.severity != ConfigProblem::Severity::Error) {
            continue;
        }
        if (!refused || problem.path == QLatin1String("eth.ip")) {
            refused = &problem;
        }
    }
    if (!refused) {
        return true;
    }
    showWarning(tr(ConfDevUiText::kNetworkConfTitle), FactText::refusal(*refused, labelOf(refused->path)));
    return false;
}

void ConfDevUI::on_btnWEthMqtt_clicked()
{
    if (!hasCurrentModule() || missesChoices({{ui->cbxMqttSubType, ConfDevUiText::kChoosePublishMode},
                                              {ui->cbxMqttType, ConfDevUiText::kChooseServerType}})) {
        return;
    }
    const int type = shownCode(ui->cbxMqttType);
    const bool generic = type == CodeTables::GenericBroker;
    const bool aliyun = type == CodeTables::Aliyun;
    MQTT_CONF conf;
    conf.enable = ui->cboEnMqtt->isChecked();
    conf.pubMode = shownCode(ui->cbxMqttSubType);
    conf.intervalSec = static_cast<float>(ui->dsbMinOrAutoSpaceSendSec->value());
    conf.pubTopic = ui->ltxMqttPubSubject->text();
    conf.subTopic = ui->ltxMqttSubSubject->text();
    conf.serverAddr = ui->ltxMqttServerAddr->text();
    conf.serverPort = static_cast<quint16>(ui->sbxMqttServerPort->value() & 0xFFFF);
    if (generic) {
        conf.mqttType = CodeTables::GenericBroker;
        conf.userName = ui->ltxMqttUserName->text();
        conf.password = ui->ltxMqttPassword->text();
        conf.clientId = ui->ltxMqttClient->text();
    } else if (aliyun) {
        conf.mqttType = CodeTables::Aliyun;
        conf.productKey = ui->ltxMqttAliyunProductKey->text();
        conf.deviceName = ui->ltxMqttAliyunDeviceName->text();
        conf.deviceSecret = ui->ltxMqttAliyunDeviceSecret->text();
    }
    ModuleConfig document;
    document.mqtt = conf;
    if (refusesValues(ConfigBlock::Mqtt, document, tr(ConfDevUiText::kMqttConfTitle))) {
        return;
    }
    logWrite(ConfigBlock::Mqtt, document);
    sendWrite(ConfigBlock::Mqtt, document);
}

void ConfDevUI::on_btnWCanConf_clicked()
{
    if (!hasCurrentModule() || missesChoices({{ui->cbxCanBaud, ConfDevUiText::kChooseCanBaud}})) {
        return;
    }
    CAN_CONF conf;
    conf.devAddr = static_cast<quint16>(ui->sbxCanSetDevAddr->value() & 0xFFFF);
    conf.baudKbps = static_cast<quint16>(shownCode(ui->cbxCanBaud, 0));
    if (conf.baudKbps == 0) {
        LOG_WARN(kLogLabel) << "un checked can baud.";
    }
    ModuleConfig document;
    document.can = conf;
    if (refusesValues(ConfigBlock::Can, document, tr(ConfDevUiText::kError))) {
        return;
    }
    logWrite(ConfigBlock::Can, document);
    if (devConfMap.contains(curMcuUid)) {
        devConfMap[curMcuUid].can = conf;
    }
    sendWrite(ConfigBlock::Can, document);
}

// ---- Reading, restarting, defaults --------------------------------------------

void ConfDevUI::on_btntReadConf_clicked()
{
    if (!mbFunc) {
        showWarning(tr(ConfDevUiText::kError), tr(ConfDevUiText::kConnectFirst));
        return;
    }
    if (mbFunc != uartMbFunc) {
        return;
    }
    devConfMap.clear();
    curMcuUid.clear();
    mbFunc->readDevCommData(QLatin1String(UdpRequestTracker::kAllModules));
}

void ConfDevUI::on_btnResetDev_clicked()
{
    if (!hasCurrentModule()) {
        return;
    }
    changeLog.expectRestart(linkTargetFor(curMcuUid), cachedConfig(entryFor(curMcuUid)).device);
    mbFunc->restartDev(curMcuUid);
}

// Fills the form only: nothing is sent and the cache stays as it is.
void ConfDevUI::on_btnLoadDefConf_clicked()
{
    choices->chooseCode(ui->cbxUartProtocol, CodeTables::ModbusRtu);
    choices->chooseCode(ui->cbxUartBaud, 9600);
    choices->chooseCode(ui->cbxUartStopBits, 1);
    choices->chooseCode(ui->cbxUartParity, CodeTables::ParityNone);
    ui->sbxUartSetDevAddr->setValue(1);
    choices->chooseCode(ui->cbxUartAsciiAutoSendSw, kNoAutoSendCode);
    ui->sbxUartAsciiAutoSend->setValue(500);
    ui->cboEthDhcp->setChecked(false);
    ui->ltxIpAddr->setText(QStringLiteral("192.168.001.030"));
    ui->ltxtMask->setText(QStringLiteral("255.255.255.000"));
    ui->ltxGetway->setText(QStringLiteral("192.168.001.001"));
    ui->ltxtDns1->setText(QStringLiteral("192.168.001.001"));
    ui->ltxtDns2->setText(QStringLiteral("114.114.114.114"));
    choices->choose(ui->cbxCanProtocol, QStringLiteral("ZT-CAN V1"));
    ui->sbxCanSetDevAddr->setValue(1);
    choices->chooseCode(ui->cbxCanBaud, 500);
}

// ---- What is visible follows the choices --------------------------------------

void ConfDevUI::on_cbxUartProtocol_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
    if (shownCode(ui->cbxUartProtocol) == CodeTables::ModbusRtu) {
        ui->cbxUartAsciiAutoSendSw->hide();
        ui->label_asciiAutoSendSw->hide();
        ui->sbxUartAsciiAutoSend->hide();
        ui->label_asciiAutoSendSpaceMs->hide();
        return;
    }
    ui->cbxUartAsciiAutoSendSw->show();
    ui->label_asciiAutoSendSw->show();
    on_cbxUartAsciiAutoSendSw_currentTextChanged(ui->cbxUartAsciiAutoSendSw->currentText());
}

void ConfDevUI::on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
    const bool autoSend = shownCode(ui->cbxUartAsciiAutoSendSw) != static_cast<int>(kNoAutoSendCode);
    ui->sbxUartAsciiAutoSend->setVisible(autoSend);
    ui->label_asciiAutoSendSpaceMs->setVisible(autoSend);
}

void ConfDevUI::on_cboEthDhcp_stateChanged(int arg1)
{
    Q_UNUSED(arg1)
    const bool manualAddress = !ui->cboEthDhcp->isChecked();
    const QList<QWidget *> addressWidgets = {ui->labIpAddr, ui->ltxIpAddr, ui->labMask, ui->ltxtMask,
                                             ui->labGetway, ui->ltxGetway, ui->labDns1, ui->ltxtDns1,
                                             ui->labDns2,   ui->ltxtDns2};
    for (QWidget *widget : addressWidgets) {
        widget->setVisible(manualAddress);
    }
}

void ConfDevUI::on_cbxMqttType_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
    const int type = shownCode(ui->cbxMqttType);
    if (type == CodeTables::GenericBroker) {
        ui->stackedWidget_mqtt->setCurrentIndex(0);
    } else if (type == CodeTables::Aliyun) {
        ui->stackedWidget_mqtt->setCurrentIndex(1);
    } else {
        showWarningLater(tr(ConfDevUiText::kError), tr(ConfDevUiText::kUndefinedType));
    }
}

void ConfDevUI::on_cbxMqttSubType_currentTextChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
    const int mode = shownCode(ui->cbxMqttSubType);
    if (mode == CodeTables::PublishOnRequest) {
        ui->labMinOrAutoSpacePub->hide();
        ui->dsbMinOrAutoSpaceSendSec->hide();
    } else if (mode == CodeTables::PublishPeriodic) {
        ui->labMinOrAutoSpacePub->setText(tr(ConfDevUiText::kPeriodicInterval));
        ui->labMinOrAutoSpacePub->show();
        ui->dsbMinOrAutoSpaceSendSec->show();
    } else if (mode == CodeTables::PublishOnChange) {
        ui->labMinOrAutoSpacePub->setText(tr(ConfDevUiText::kMinimumInterval));
        ui->labMinOrAutoSpacePub->show();
        ui->dsbMinOrAutoSpaceSendSec->show();
    } else {
        showWarningLater(tr(ConfDevUiText::kError), tr(ConfDevUiText::kUndefinedType));
    }
}

// ---- Language ------------------------------------------------------------------

// The button names the language a click switches to; the choice takes effect
// at the next start.
void ConfDevUI::on_btnLanguage_clicked()
{
    const QString text = ui->btnLanguage->text();
    for (const auto &language : kLanguages) {
        if (text != QString::fromUtf8(language.button)) {
            continue;
        }
        if (!storeLanguage(QLatin1String(language.code))) {
            reportLanguageNotStored();
            return;
        }
        QMessageBox::about(this, text, QString::fromUtf8(language.notice));
        return;
    }
}

void ConfDevUI::reportLanguageNotStored()
{
    const QString file = appSettings ? appSettings->fileName() : QStringLiteral("App.ini");
    LOG_WARN(kLogLabel) << "language not stored in" << file;
    showWarning(tr(ConfDevUiText::kError),
                tr(ConfDevUiText::kLanguageNotStored).arg(QDir::toNativeSeparators(file)));
}

// ---- Small helpers -------------------------------------------------------------

// One box at a time: a notice that comes while a box is open goes to the
// hint box instead of stacking boxes the user has to close one by one.
void ConfDevUI::showWarning(const QString &title, const QString &text)
{
    if (boxOpen) {
        appendHint(text);
        return;
    }
    boxOpen = true;
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
    boxOpen = false;
}

// For notices raised by results: the box waits until the port's handler has
// returned, since its event loop would otherwise run inside that handler.
void ConfDevUI::showWarningLater(const QString &title, const QString &text)
{
    if (boxOpen || boxPending) {
        appendHint(text);
        return;
    }
    boxPending = true;
    QTimer::singleShot(0, this, [this, title, text] {
        boxPending = false;
        showWarning(title, text);
    });
}

void ConfDevUI::forgetModules()
{
    devConfMap.clear();
    confirmation.clear();
    confirmationGrace->stop();
    sharedIps.clear();
    curMcuUid.clear();
    moduleCeilingReported = false;
    VirMbFunction::forgetModules();
}

// Called before the cache takes the written values: the row's before side
// is the module as last read.
void ConfDevUI::logWrite(ConfigBlock block, const ModuleConfig &written)
{
    const ModuleConfig before = cachedConfig(entryFor(curMcuUid));
    ModuleConfig document = written;
    document.device = before.device;
    changeLog.expectWrite(linkTargetFor(curMcuUid), before, document, block);
}

// The block and its commit, as the configuration layer makes every write.
void ConfDevUI::sendWrite(ConfigBlock block, const ModuleConfig &written)
{
    BlockRequests::write(block, written).send(mbFunc, curMcuUid);
}

// A history that cannot be written never stops a write; the user reads why
// in the hint box, one line for each change that was not recorded.
void ConfDevUI::appendHint(const QString &text)
{
    ui->pTxtDisHint->appendPlainText(text);
}
