// docshots: pictures of the device list's menu, the history dialog, the
// traffic monitor, the restore preview and the serial scan for the README,
// taken from the real window against simulated modules.
//   docshots --language zh|en --out DIR --backups DIR --serial PORT   (run by scripts/screenshots)
// It connects over Ethernet, writes three blocks to the second module so
// the history has rows, then grabs the window with the menu open and the
// history dialog, and offers the second module another unit's backup
// (from the command line's backup folder) with a few settings changed. Last
// it scans the serial line where a module waits.
// Runs in the build folder, where the catalogues are.
#include "appsettings.h"
#include "cataloguefolders.h"
#include "ui/confdevui.h"
#include "ui/devicelistmenu.h"
#include "ui/historydialog.h"
#include "ui/restorepreviewdialog.h"
#include "ui/scombobox.h"
#include "ui/serialscandialog.h"
#include "ui/trafficmonitordialog.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

namespace {

const int kSearchWaitMs = 3000;
const int kWriteWaitMs = 800;
const int kPaintWaitMs = 300;
const int kPreviewWaitMs = 2000;
const int kChosenRow = 1;
const int kScanLastAddress = 16;
const int kScanWaitMs = 5000;

void waitFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

template<typename Widget> Widget *child(const QWidget &parent, const char *name)
{
    return parent.findChild<Widget *>(QLatin1String(name));
}

QWidget *topLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) {
            return widget;
        }
    }
    return nullptr;
}

bool loadCatalogue(QTranslator &translator, const QString &language)
{
    const QString catalogue = language == QLatin1String("en") ? QStringLiteral("ioSetupWizard7_en_GB.qm")
                                                              : QStringLiteral("ioSetupWizard7_zh_CN.qm");
    const QString folder = findCatalogueFolder(catalogue);
    return !folder.isEmpty() && translator.load(catalogue, folder) &&
           QApplication::installTranslator(&translator);
}

bool connectEthernet(ConfDevUI &window)
{
    child<QPushButton>(window, "btnSelectCommPort")->click();
    QWidget *dialog = topLevel("DialogChoseConnPort");
    if (!dialog) {
        return false;
    }
    child<QRadioButton>(*dialog, "rbtUseEth")->click();
    child<QPushButton>(*dialog, "btnSure")->click();
    child<QPushButton>(window, "btnConnDev")->click();
    waitFor(kSearchWaitMs);
    return child<QTableView>(window, "tabVDevList")->model()->rowCount() > kChosenRow;
}

QPoint rowPosition(const QTableView &list)
{
    return list.visualRect(list.model()->index(kChosenRow, 2)).center();
}

void writeThreeBlocks(ConfDevUI &window)
{
    QTableView *list = child<QTableView>(window, "tabVDevList");
    emit list->clicked(list->model()->index(kChosenRow, 2));
    child<QLineEdit>(window, "ltxMqttPassword")->setText(QStringLiteral("new-password"));
    for (const char *button : {"btnWCanConf", "btnWUartConf", "btnWEthMqtt"}) {
        child<QPushButton>(window, button)->click();
        waitFor(kWriteWaitMs);
    }
}

// A popup is a window of its own: it is painted over the main window's
// picture where it stands on the screen.
QImage windowWithMenu(ConfDevUI &window)
{
    QTableView *list = child<QTableView>(window, "tabVDevList");
    emit list->customContextMenuRequested(rowPosition(*list));
    waitFor(kPaintWaitMs);
    auto *menu = window.findChild<DeviceListMenu *>();
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    painter.drawPixmap(menu->pos() - window.mapToGlobal(QPoint(0, 0)), menu->grab());
    painter.end();
    menu->close();
    return picture;
}

QImage historyDialog(ConfDevUI &window)
{
    window.findChild<DeviceListMenu *>()->historyAction()->trigger();
    waitFor(kPaintWaitMs);
    auto *dialog = window.findChild<HistoryDialog *>();
    return dialog ? dialog->grab().toImage() : QImage();
}

// Opened before the search, so it shows the search and the writes.
void openTrafficMonitor(ConfDevUI &window)
{
    window.findChild<DeviceListMenu *>()->trafficMonitorAction()->trigger();
}

QImage trafficMonitor(ConfDevUI &window)
{
    auto *dialog = window.findChild<TrafficMonitorDialog *>();
    if (!dialog) {
        return QImage();
    }
    dialog->resize(1600, 420);
    waitFor(kPaintWaitMs);
    return dialog->grab().toImage();
}

QString chosenUid(const ConfDevUI &window)
{
    const QTableView *list = child<QTableView>(window, "tabVDevList");
    return list->model()->index(kChosenRow, 0).data().toString();
}

// Another unit's backup with the serial rate, the IP and the broker changed.
QByteArray restoreDocument(const QDir &backups, const QString &targetUid)
{
    for (const QString &name : backups.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        if (name.startsWith(targetUid)) {
            continue;
        }
        QFile file(backups.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        QJsonObject uart = document.value(QStringLiteral("uart")).toObject();
        uart.insert(QStringLiteral("baud"), 19200);
        document.insert(QStringLiteral("uart"), uart);
        QJsonObject eth = document.value(QStringLiteral("eth")).toObject();
        eth.insert(QStringLiteral("ip"), QStringLiteral("192.168.1.50"));
        document.insert(QStringLiteral("eth"), eth);
        QJsonObject mqtt = document.value(QStringLiteral("mqtt")).toObject();
        mqtt.insert(QStringLiteral("serverAddress"), QStringLiteral("broker.plant.example"));
        document.insert(QStringLiteral("mqtt"), mqtt);
        return QJsonDocument(document).toJson();
    }
    return QByteArray();
}

// The restore's file dialog is answered as a user would, by naming the file.
void answerFileDialog(const QString &path)
{
    QTimer::singleShot(kPaintWaitMs, qApp, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog) {
            // The name box is left alone while it has the focus.
            if (QWidget *focused = dialog->focusWidget()) {
                focused->clearFocus();
            }
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
}

QImage restorePreview(ConfDevUI &window, const QString &file)
{
    answerFileDialog(file);
    window.findChild<DeviceListMenu *>()->restoreAction()->trigger();
    waitFor(kPreviewWaitMs);
    QWidget *preview = topLevel("RestorePreviewDialog");
    if (!preview) {
        return QImage();
    }
    const QImage picture = preview->grab().toImage();
    preview->close();
    return picture;
}

// The scan dialog with what it found on the line, the module chosen.
QImage scanDialog(ConfDevUI &window, const QString &portName)
{
    SComboBox::setPortNameProvider([portName]() { return QStringList{portName}; });
    window.findChild<DeviceListMenu *>()->scanSerialAction()->trigger();
    auto *dialog = window.findChild<SerialScanDialog *>();
    if (!dialog) {
        return QImage();
    }
    child<QSpinBox>(*dialog, "scanLastAddress")->setValue(kScanLastAddress);
    child<QPushButton>(*dialog, "scanStart")->click();
    waitFor(kScanWaitMs);
    auto *results = child<QTableWidget>(*dialog, "scanResults");
    if (results->rowCount() == 0) {
        return QImage();
    }
    results->selectRow(0);
    waitFor(kPaintWaitMs);
    const QImage picture = dialog->grab().toImage();
    dialog->close();
    return picture;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The desktop font the window's fixed geometry is made for; the offscreen
    // platform would take 12 pt.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("language"), QStringLiteral("zh or en"), QStringLiteral("language")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Folder of the pictures"), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("backups"), QStringLiteral("Folder of the command line's backups"),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("serial"), QStringLiteral("The serial line a module waits on"),
                      QStringLiteral("port")});
    parser.process(app);
    const QString language = parser.value(QStringLiteral("language"));
    const QDir out(parser.value(QStringLiteral("out")));
    QTextStream errors(stderr);

    QTemporaryDir settingsFolder;
    appSettings = new QSettings(settingsFolder.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    // The pictures' history is their own, never the user's.
    qputenv("CONFDEV_HISTORY", QFile::encodeName(settingsFolder.filePath(QStringLiteral("history.sqlite"))));
    QTranslator translator;
    if (!loadCatalogue(translator, language)) {
        errors << "docshots: no catalogue for " << language << '\n';
        return 1;
    }
    ConfDevUI window;
    window.show();
    openTrafficMonitor(window);
    if (!connectEthernet(window)) {
        errors << "docshots: no modules found\n";
        return 1;
    }
    writeThreeBlocks(window);
    const QImage menu = windowWithMenu(window);
    const QImage history = historyDialog(window);
    const QImage monitor = trafficMonitor(window);
    const QString restoreFile = settingsFolder.filePath(QStringLiteral("other-unit.json"));
    QFile restore(restoreFile);
    const QByteArray document =
        restoreDocument(QDir(parser.value(QStringLiteral("backups"))), chosenUid(window));
    if (document.isEmpty() || !restore.open(QIODevice::WriteOnly) || restore.write(document) < 0) {
        errors << "docshots: no backup of another module to restore from\n";
        return 1;
    }
    restore.close();
    const QImage preview = restorePreview(window, restoreFile);
    const QImage scan = scanDialog(window, parser.value(QStringLiteral("serial")));
    if (scan.isNull()) {
        errors << "docshots: the serial scan found no module\n";
        return 1;
    }
    const bool saved = scan.save(out.filePath(QStringLiteral("scan-dialog-%1.png").arg(language))) &&
                       menu.save(out.filePath(QStringLiteral("menu-%1.png").arg(language))) &&
                       history.save(out.filePath(QStringLiteral("history-%1.png").arg(language))) &&
                       monitor.save(out.filePath(QStringLiteral("monitor-%1.png").arg(language))) &&
                       preview.save(out.filePath(QStringLiteral("restore-preview-%1.png").arg(language)));
    if (!saved) {
        errors << "docshots: pictures not saved in " << out.path() << '\n';
        return 1;
    }
    return 0;
}
