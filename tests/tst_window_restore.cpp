// Backups and restores from the device list's menu of the real window,
// against simulated modules: Ethernet ones on a segment of the private
// network, and one on a pseudo-terminal for the single row of a serial
// connection. What is saved is compared with what the command line saves
// for the same module; what is written with what the module received.
#include "ctlrun.h"
#include "filedialoganswer.h"
#include "messageboxwatcher.h"
#include "modsimrun.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "prj/history/historystore.h"
#include "ui/scombobox.h"
#include "ui/windowhistory.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressDialog>
#include <QSettings>
#include <QTableWidget>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const int kWaitMs = 8000;
const int kCommandRegister = 0x051F;
const int kCommitWord = 0x5A51;
const QString kEthernetMask = QStringLiteral("0xff");
const QString kSerialMask = QStringLiteral("0x81");
// The first simulated module's address, and the one a restore moves it to.
const QString kFirstModuleIp = QStringLiteral("192.168.1.10");
const QString kRestoredIp = QStringLiteral("192.168.1.77");
const int kRestoredBaud = 19200;
// The UART block, its serial address and its rate (in hundreds).
const int kUartBlock = 0x0515;
const int kUartAddressRegister = 0x0517;
const int kUartBaudRegister = 0x051A;

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList jsonFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// "write a100" / "commit" for every write the module with uid received, in
// order; any uid when uid is empty (a serial line carries none).
QStringList writesOf(const QList<QJsonObject> &journal, const QString &uid)
{
    QStringList writes;
    for (const QJsonObject &line : journal) {
        const bool forModule = uid.isEmpty() || line.value(QStringLiteral("uid")).toString() == uid;
        const int function = line.value(QStringLiteral("function")).toInt();
        if (!forModule || line.value(QStringLiteral("dir")).toString() != QLatin1String("rx") ||
            (function != 6 && function != 16)) {
            continue;
        }
        const int start = line.value(QStringLiteral("start")).toInt();
        const QJsonArray values = line.value(QStringLiteral("values")).toArray();
        const bool commit = start == kCommandRegister && values.at(0).toInt() == kCommitWord;
        writes << (commit ? QStringLiteral("commit") : QStringLiteral("write %1").arg(start, 0, 16));
    }
    return writes;
}

// How many reads of any block the module received.
int readsOf(const QList<QJsonObject> &journal, const QString &uid)
{
    int reads = 0;
    for (const QJsonObject &line : journal) {
        reads += line.value(QStringLiteral("uid")).toString() == uid &&
                 line.value(QStringLiteral("dir")).toString() == QLatin1String("rx") &&
                 line.value(QStringLiteral("function")).toInt() == 3;
    }
    return reads;
}

// The saved file with a new serial rate and a new address: two blocks and
// one field of each differ from the module.
QString writeRestoreFile(const QString &savedPath, const QString &folder)
{
    QJsonObject document = QJsonDocument::fromJson(contentsOf(savedPath)).object();
    QJsonObject uart = document.value(QStringLiteral("uart")).toObject();
    uart.insert(QStringLiteral("baud"), kRestoredBaud);
    document.insert(QStringLiteral("uart"), uart);
    QJsonObject eth = document.value(QStringLiteral("eth")).toObject();
    eth.insert(QStringLiteral("ip"), kRestoredIp);
    document.insert(QStringLiteral("eth"), eth);
    const QString path = QDir(folder).filePath(QStringLiteral("restore.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(document).toJson()) < 0) {
        return QString();
    }
    return path;
}

// The file with one field of a block left out: a restore keeps the module's own value of it.
bool leaveOutOfFile(const QString &path, const QString &block, const QString &key)
{
    QJsonObject document = QJsonDocument::fromJson(contentsOf(path)).object();
    QJsonObject values = document.value(block).toObject();
    values.remove(key);
    document.insert(block, values);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(document).toJson()) >= 0;
}

// Another program writing one register of the module on its segment, as
// `confdevctl set` would, while the window holds the reply port.
void writeBehindTheWindow(const QString &uid, int address, quint16 value)
{
    bool uidOk = false;
    const QByteArray datagram = ModbusPortForUdpBroadcast::buildRequestDatagram(
        mcuUidToBytes(uid, &uidOk), getMbOriCommDataWriteHoldingReg(address, 1, {value}, 1));
    QUdpSocket socket;
    socket.writeDatagram(
        datagram, QHostAddress(qEnvironmentVariable("CONFDEV_SEGMENT_ADDR", QStringLiteral("10.77.1.2"))),
        ModbusPortForUdpBroadcast::kModulePort);
}

// The values of the last write to the register `start` the module received.
QVector<int> lastWriteAt(const QList<QJsonObject> &journal, int start)
{
    QVector<int> values;
    for (const QJsonObject &line : journal) {
        if (line.value(QStringLiteral("dir")).toString() == QLatin1String("rx") &&
            line.value(QStringLiteral("function")).toInt() == 16 &&
            line.value(QStringLiteral("start")).toInt() == start) {
            values.clear();
            for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
                values << value.toInt();
            }
        }
    }
    return values;
}

// Every cell of the preview's table, a row as "block|field|old|new".
QStringList previewRows(const QWidget *dialog)
{
    QStringList rows;
    const auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tabChanges"));
    for (int row = 0; table && row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            cells << table->item(row, column)->text();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QWidget *restorePreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("RestorePreviewDialog") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QProgressDialog *backupProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *progress = qobject_cast<QProgressDialog *>(widget);
        if (progress && progress->isVisible()) {
            return progress;
        }
    }
    return nullptr;
}

bool hintsContain(const WindowDriver &driver, const QString &fragment)
{
    return !driver.hints().filter(fragment).isEmpty();
}

int rowOf(const WindowDriver &driver, const QString &uid)
{
    for (int row = 0; row < driver.rows(); ++row) {
        if (driver.cell(row, 0) == uid) {
            return row;
        }
    }
    return -1;
}

} // namespace

class TestWindowRestore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void backupFilesEqualTheCommandLines_data();
    void backupFilesEqualTheCommandLines();
    void cancelledBackupStartsNoFurtherModule();
    void previewListsTheDifferencesAndCancelWritesNothing();
    void writeReportsEachBlockAndShowsTheModule_data();
    void writeReportsEachBlockAndShowsTheModule();
    void moduleChangedSincePreviewIsShownAgainNotWritten();
    void unusableFileIsRefusedWithItsReason();
    void closingTheWindowDuringABackupIsSafe();
    void serialRowIsBackedUpAndRestored();
    void losingTheSerialLineClosesTheOpenPreview();

private:
    // Simulated Ethernet modules, and the command line's backup of them
    // (taken before the window binds the ports the command line needs).
    bool startModules(int count, const QStringList &extra = {});
    void connectEthernet(WindowDriver &driver, int modules);
    void trigger(WindowDriver &driver, const char *action);
    // Backs up through the menu action into a fresh folder; its path.
    QString backUp(WindowDriver &driver, const char *action);
    // Starts a restore of the file and waits for its preview.
    QWidget *openPreview(WindowDriver &driver, const QString &file);
    QString subfolder(const QString &name) const { return work->filePath(name); }

    QTemporaryDir settingsDir;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<UdpModules> modules;
};

void TestWindowRestore::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir.path());
}

void TestWindowRestore::cleanupTestCase()
{
    SComboBox::setPortNameProvider({});
    delete appSettings;
    appSettings = nullptr;
}

void TestWindowRestore::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    QFile::remove(WindowHistory::path());
}

bool TestWindowRestore::startModules(int count, const QStringList &extra)
{
    modules = std::make_unique<UdpModules>();
    if (!modules->start(count, 5, QStringList{QStringLiteral("--interface-mask"), kEthernetMask} + extra)) {
        qWarning() << modules->errorText();
        return false;
    }
    const CtlRun backup =
        CtlRun::run({QStringLiteral("backup"), QStringLiteral("--out"), subfolder(QStringLiteral("ctl"))});
    if (backup.exitCode != 0) {
        qWarning() << backup.summary();
    }
    return backup.exitCode == 0;
}

void TestWindowRestore::connectEthernet(WindowDriver &driver, int count)
{
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), count, kWaitMs);
    // The list is built when the search wait ends; the blocks are in by then.
    QTRY_VERIFY_WITH_TIMEOUT(hintsContain(driver, QStringLiteral("设备配置信息")), kWaitMs);
}

void TestWindowRestore::trigger(WindowDriver &driver, const char *action)
{
    QAction *menuAction = driver.window.findChild<QAction *>(QLatin1String(action));
    QVERIFY(menuAction);
    menuAction->trigger();
}

QString TestWindowRestore::backUp(WindowDriver &driver, const char *action)
{
    const QString folder = subfolder(QLatin1String(action));
    QDir().mkpath(folder);
    FileDialogAnswer answer(folder);
    const int before = driver.hints().filter(QStringLiteral("备份结束")).size();
    trigger(driver, action);
    [&] { QVERIFY(answer.answered()); }();
    [&] {
        QTRY_COMPARE_WITH_TIMEOUT(driver.hints().filter(QStringLiteral("备份结束")).size(), before + 1,
                                  kWaitMs * 2);
    }();
    return folder;
}

QWidget *TestWindowRestore::openPreview(WindowDriver &driver, const QString &file)
{
    FileDialogAnswer answer(file);
    trigger(driver, "actionRestoreFromFile");
    [&] { QTRY_VERIFY_WITH_TIMEOUT(restorePreview(), kWaitMs); }();
    return restorePreview();
}

// A backup reads every block afresh (not from the window's cache) and saves
// the file the command line saves for the same module, byte for byte.
void TestWindowRestore::backupFilesEqualTheCommandLines_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QList<int>>("savedRows");
    QTest::newRow("this module") << QByteArray("actionBackupModule") << QList<int>{1};
    QTest::newRow("all modules") << QByteArray("actionBackupAll") << QList<int>{0, 1, 2};
}

void TestWindowRestore::backupFilesEqualTheCommandLines()
{
    QFETCH(QByteArray, action);
    QFETCH(QList<int>, savedRows);
    QVERIFY(startModules(3));
    WindowDriver driver;
    connectEthernet(driver, 3);
    driver.clickRow(1);
    QMap<QString, int> readsBefore;
    for (const QString &uid : modules->uids()) {
        readsBefore[uid] = readsOf(modules->journal(), uid);
    }

    const QString folder = backUp(driver, action.constData());
    QStringList expected;
    for (int row : savedRows) {
        expected << driver.cell(row, 0) + QStringLiteral(".json");
    }
    expected.sort();
    QCOMPARE(jsonFilesIn(folder), expected);
    for (const QString &name : expected) {
        QCOMPARE(contentsOf(QDir(folder).filePath(name)),
                 contentsOf(QDir(subfolder(QStringLiteral("ctl"))).filePath(name)));
    }
    // Device information from the search, then the four blocks: one read
    // each, and four results of the MQTT read from four requests.
    for (const QString &uid : modules->uids()) {
        const int reads = readsOf(modules->journal(), uid) - readsBefore.value(uid);
        QCOMPARE(reads, expected.contains(uid + QStringLiteral(".json")) ? 7 : 0);
        QCOMPARE(writesOf(modules->journal(), uid), QStringList());
    }
    QVERIFY(driver.hints().contains(
        QStringLiteral("备份结束: %1台已保存, 0台失败, 0台已取消").arg(savedRows.size())));
    QCOMPARE(appSettings->value(QStringLiteral("BackupFolder")).toString(), folder);
    for (QPushButton *button : driver.actionButtons()) {
        QCOMPARE(button->isEnabled(), button != driver.button("btnSelectCommPort"));
    }
}

// Slow modules keep the first modules in hand when the user cancels: those
// finish and are saved, no further module is read.
void TestWindowRestore::cancelledBackupStartsNoFurtherModule()
{
    const int listed = 80;
    const int inHand = 64;
    QVERIFY(startModules(listed, {QStringLiteral("--delay-ms"), QStringLiteral("300")}));
    WindowDriver driver;
    connectEthernet(driver, listed);
    QMap<QString, int> readsBefore;
    for (const QString &uid : modules->uids()) {
        readsBefore[uid] = readsOf(modules->journal(), uid);
    }
    const QString folder = subfolder(QStringLiteral("cancelled"));
    QDir().mkpath(folder);
    FileDialogAnswer answer(folder);
    trigger(driver, "actionBackupAll");
    QTRY_VERIFY_WITH_TIMEOUT(backupProgress(), kWaitMs);
    QVERIFY(!driver.button("btnConnDev")->isEnabled());
    QCOMPARE(backupProgress()->maximum(), listed);
    QPushButton *cancel = backupProgress()->findChild<QPushButton *>();
    QVERIFY(cancel);
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(hintsContain(driver, QStringLiteral("备份结束")), kWaitMs * 2);

    QVERIFY2(
        driver.hints().contains(
            QStringLiteral("备份结束: %1台已保存, 0台失败, %2台已取消").arg(inHand).arg(listed - inHand)),
        qPrintable(driver.hints().join(QLatin1Char('\n'))));
    QCOMPARE(jsonFilesIn(folder).size(), inHand);
    int modulesRead = 0;
    for (const QString &uid : modules->uids()) {
        modulesRead += readsOf(modules->journal(), uid) > readsBefore.value(uid);
    }
    QCOMPARE(modulesRead, inHand);
    QVERIFY(driver.button("btnConnDev")->isEnabled());
    QVERIFY(!backupProgress());
}

void TestWindowRestore::previewListsTheDifferencesAndCancelWritesNothing()
{
    QVERIFY(startModules(2));
    const QString uid = modules->uids().first();
    const QString saved = QDir(subfolder(QStringLiteral("ctl"))).filePath(uid + QStringLiteral(".json"));
    const QJsonObject savedDocument = QJsonDocument::fromJson(contentsOf(saved)).object();
    const QString file = writeRestoreFile(saved, work->path());
    QVERIFY(!file.isEmpty());
    WindowDriver driver;
    connectEthernet(driver, 2);
    driver.clickRow(rowOf(driver, uid));
    const int readsBefore = readsOf(modules->journal(), uid);

    QWidget *preview = openPreview(driver, file);
    QVERIFY(preview);
    const QString oldBaud =
        QString::number(savedDocument.value(QStringLiteral("uart")).toObject().value("baud").toInt());
    QCOMPARE(previewRows(preview),
             (QStringList{QStringLiteral("串口配置|baud|%1|%2").arg(oldBaud).arg(kRestoredBaud),
                          QStringLiteral("网口配置|ip|%1|%2").arg(kFirstModuleIp, kRestoredIp)}));
    QVERIFY(preview->findChild<QPushButton *>(QStringLiteral("btnWrite"))->isEnabled());
    QVERIFY(!preview->findChild<QWidget *>(QStringLiteral("labProblems"))->isVisible());
    QVERIFY(!preview->findChild<QWidget *>(QStringLiteral("labNotes"))->isVisible());
    // The module was read afresh for the preview: the device information and its four blocks.
    QCOMPARE(readsOf(modules->journal(), uid) - readsBefore, 8);

    preview->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    QTRY_VERIFY(!restorePreview());
    QVERIFY(driver.hints().contains(QStringLiteral("恢复已取消, 未写入任何配置")));

    // The same file offered to the other unit says whose it is, in the window's language.
    const QString otherUid = modules->uids().last();
    driver.clickRow(rowOf(driver, otherUid));
    preview = openPreview(driver, file);
    QVERIFY(preview);
    const auto *notes = preview->findChild<QLabel *>(QStringLiteral("labNotes"));
    QVERIFY(notes->isVisible());
    QVERIFY2(notes->text().contains(QStringLiteral("文件描述的是设备%1, 将写入设备%2").arg(uid, otherUid)),
             qPrintable(notes->text()));
    preview->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    QTRY_VERIFY(!restorePreview());
    QTest::qWait(200);
    for (const QString &module : modules->uids()) {
        QCOMPARE(writesOf(modules->journal(), module), QStringList());
    }
    QVERIFY(driver.button("btnWUartConf")->isEnabled());
}

// Only the changed blocks are written, each with its commit, then read back;
// the hint box names each block's outcome, the history keeps the writes and
// the row and the form show what the module holds afterwards.
void TestWindowRestore::writeReportsEachBlockAndShowsTheModule_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QString>("shownIp");
    QTest::addColumn<QStringList>("readBackResults");
    QTest::newRow("module takes the file")
        << QStringList()
        << QStringList{QStringLiteral("串口配置: 已写入并校验一致"),
                       QStringLiteral("网口配置: 已写入并校验一致"),
                       QStringLiteral("恢复完成, 重启设备后新配置生效")}
        << QStringLiteral("192.168.001.077")
        << QStringList{QStringLiteral("verified"), QStringLiteral("verified")};
    QTest::newRow("module keeps its old address")
        << QStringList{QStringLiteral("--unwritten-block"), QStringLiteral("eth")}
        << QStringList{QStringLiteral("串口配置: 已写入并校验一致"),
                       QStringLiteral("网口配置: 已写入, 但读回不一致: eth.ip 写入 %1, 读回 %2")
                           .arg(kRestoredIp, kFirstModuleIp),
                       QStringLiteral("恢复未全部成功, 请检查上面的配置块")}
        << QStringLiteral("192.168.001.010")
        << QStringList{QStringLiteral("verified"), QStringLiteral("mismatch: eth.ip")};
}

void TestWindowRestore::writeReportsEachBlockAndShowsTheModule()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, shownIp);
    QFETCH(QStringList, readBackResults);
    QVERIFY(startModules(2, faults));
    const QString uid = modules->uids().first();
    const QString file = writeRestoreFile(
        QDir(subfolder(QStringLiteral("ctl"))).filePath(uid + QStringLiteral(".json")), work->path());
    MessageBoxWatcher boxes;
    WindowDriver driver;
    connectEthernet(driver, 2);
    driver.clickRow(rowOf(driver, uid));
    const int hintsBefore = driver.hints().size();

    QWidget *preview = openPreview(driver, file);
    QVERIFY(preview);
    preview->findChild<QPushButton *>(QStringLiteral("btnWrite"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        hintsContain(driver, QStringLiteral("恢复")) && driver.hints().last() == outcomes.last(), kWaitMs);

    // The job's own lines only: the window's result handling stays quiet.
    const QStringList jobHints = driver.hints().mid(hintsBefore);
    QCOMPARE(jobHints, QStringList({QStringLiteral("正在读取设备%1的配置...").arg(uid),
                                    QStringLiteral("正在确认设备%1的配置自预览后未被更改...").arg(uid),
                                    QStringLiteral("正在写入 restore.json ...")}) +
                           outcomes);
    QCOMPARE(writesOf(modules->journal(), uid),
             (QStringList{QStringLiteral("write 515"), QStringLiteral("commit"), QStringLiteral("write a100"),
                          QStringLiteral("commit")}));
    QCOMPARE(writesOf(modules->journal(), modules->uids().last()), QStringList());
    QCOMPARE(boxes.boxes().size(), 0);

    const int row = rowOf(driver, uid);
    QCOMPARE(driver.selectedRow(), row);
    QCOMPARE(driver.cell(row, 5), shownIp);
    QCOMPARE(driver.edit("ltxIpAddr")->text(), shownIp);
    QCOMPARE(driver.combo("cbxUartBaud")->currentText(), QString::number(kRestoredBaud));

    // The window records on a thread of its own.
    QVector<HistoryEntry> entries;
    const auto recordedBoth = [&entries, &uid]() {
        entries.clear();
        return HistoryStore(WindowHistory::path()).read(HistoryFilter{uid, QDateTime()}, &entries) &&
               entries.size() == 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(recordedBoth(), kWaitMs);
    QStringList recorded;
    for (const HistoryEntry &entry : entries) {
        QCOMPARE(entry.program, QStringLiteral("window"));
        QCOMPARE(entry.transport, QStringLiteral("ethernet uid ") + uid);
        recorded << entry.block + QLatin1Char(' ') + entry.readBackResult;
    }
    recorded.sort();
    QCOMPARE(recorded, (QStringList{QStringLiteral("eth ") + readBackResults.last(),
                                    QStringLiteral("uart ") + readBackResults.first()}));
}

// Another program writes to the module while the preview is open: "写入"
// writes nothing and shows the preview again from what the module holds
// now; the second confirmation writes, and keeps the other program's value
// of the field the file leaves out.
void TestWindowRestore::moduleChangedSincePreviewIsShownAgainNotWritten()
{
    QVERIFY(startModules(1));
    const QString uid = modules->uids().first();
    const QString saved = QDir(subfolder(QStringLiteral("ctl"))).filePath(uid + QStringLiteral(".json"));
    const QString file = writeRestoreFile(saved, work->path());
    QVERIFY(leaveOutOfFile(file, QStringLiteral("uart"), QStringLiteral("address")));
    const int oldBaud =
        QJsonDocument::fromJson(contentsOf(saved)).object().value("uart").toObject().value("baud").toInt();
    MessageBoxWatcher boxes;
    WindowDriver driver;
    connectEthernet(driver, 1);
    QPointer<QWidget> firstPreview = openPreview(driver, file);
    QVERIFY(firstPreview);
    QCOMPARE(previewRows(firstPreview).first(),
             QStringLiteral("串口配置|baud|%1|%2").arg(oldBaud).arg(kRestoredBaud));
    QVERIFY(!firstPreview->findChild<QWidget *>(QStringLiteral("labModuleChanged"))->isVisible());

    writeBehindTheWindow(uid, kUartAddressRegister, 9);
    writeBehindTheWindow(uid, kUartBaudRegister, 384);
    QTRY_COMPARE_WITH_TIMEOUT(writesOf(modules->journal(), uid).size(), 2, kWaitMs);
    firstPreview->findChild<QPushButton *>(QStringLiteral("btnWrite"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(firstPreview.isNull() && restorePreview(), kWaitMs);

    QWidget *secondPreview = restorePreview();
    QVERIFY(secondPreview->findChild<QWidget *>(QStringLiteral("labModuleChanged"))->isVisible());
    QCOMPARE(previewRows(secondPreview),
             (QStringList{QStringLiteral("串口配置|baud|38400|%1").arg(kRestoredBaud),
                          QStringLiteral("网口配置|ip|%1|%2").arg(kFirstModuleIp, kRestoredIp)}));
    QVERIFY(hintsContain(driver, QStringLiteral("设备%1的配置在预览后已被更改, 未写入任何配置").arg(uid)));
    // The form shows what the module holds now, as the new preview does.
    QCOMPARE(driver.combo("cbxUartBaud")->currentText(), QStringLiteral("38400"));
    QTest::qWait(200);
    QCOMPARE(writesOf(modules->journal(), uid),
             (QStringList{QStringLiteral("write 517"), QStringLiteral("write 51a")}));
    QVERIFY(!driver.button("btnWUartConf")->isEnabled());

    secondPreview->findChild<QPushButton *>(QStringLiteral("btnWrite"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("恢复完成, 重启设备后新配置生效"),
                              kWaitMs);
    QCOMPARE(writesOf(modules->journal(), uid).mid(2),
             (QStringList{QStringLiteral("write 515"), QStringLiteral("commit"), QStringLiteral("write a100"),
                          QStringLiteral("commit")}));
    const QVector<int> uart = lastWriteAt(modules->journal(), kUartBlock);
    QCOMPARE(uart.value(kUartAddressRegister - kUartBlock), 9);
    QCOMPARE(uart.value(kUartBaudRegister - kUartBlock), kRestoredBaud / 100);
    QCOMPARE(boxes.boxes().size(), 0);
}

void TestWindowRestore::unusableFileIsRefusedWithItsReason()
{
    QVERIFY(startModules(1));
    const QString file = work->filePath(QStringLiteral("broken.json"));
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\": 1, \"uart\": {\"address\": 0}}");
    broken.close();
    MessageBoxWatcher boxes;
    WindowDriver driver;
    connectEthernet(driver, 1);
    const int requestsBefore = modules->journal().size();

    FileDialogAnswer answer(file);
    trigger(driver, "actionRestoreFromFile");
    QVERIFY(answer.answered());
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("从文件恢复配置")});
    QVERIFY2(boxes.boxes().first().text.contains(QStringLiteral("uart.address")),
             qPrintable(boxes.boxes().first().text));
    QVERIFY(!restorePreview());
    QCOMPARE(modules->journal().size(), requestsBefore);
}

// The job goes with the window; the modules in hand find nobody waiting.
void TestWindowRestore::closingTheWindowDuringABackupIsSafe()
{
    QVERIFY(startModules(4, {QStringLiteral("--delay-ms"), QStringLiteral("300")}));
    auto driver = std::make_unique<WindowDriver>();
    connectEthernet(*driver, 4);
    const QString folder = subfolder(QStringLiteral("closed"));
    QDir().mkpath(folder);
    FileDialogAnswer answer(folder);
    trigger(*driver, "actionBackupAll");
    QTRY_VERIFY_WITH_TIMEOUT(backupProgress(), kWaitMs);
    driver.reset();
    QTest::qWait(1500);
    QVERIFY(!backupProgress());
    QCOMPARE(jsonFilesIn(folder), QStringList());
}

// The port closes itself under the preview: the window goes back to where
// it was before connecting, the preview with it, and nothing is written.
void TestWindowRestore::losingTheSerialLineClosesTheOpenPreview()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    const QString toolEnd = line.first();
    SComboBox::setPortNameProvider([toolEnd] { return QStringList{toolEnd}; });
    ModsimRun module;
    QVERIFY2(module.start({QStringLiteral("--serial"), line.second(), QStringLiteral("--interface-mask"),
                           kSerialMask}),
             qPrintable(module.output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    driver.chooseSerial(toolEnd, 1);
    driver.button("btnConnDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息")), kWaitMs);
    const QString saved = backUp(driver, "actionBackupModule");
    const QString file =
        writeRestoreFile(QDir(saved).filePath(driver.cell(0, 0) + QStringLiteral(".json")), work->path());
    QVERIFY(openPreview(driver, file));

    line.close();
    QTRY_VERIFY_WITH_TIMEOUT(!restorePreview(), kWaitMs);
    QVERIFY(driver.hints().contains(QStringLiteral("连接已关闭, 恢复中止")));
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(driver.button("btnSelectCommPort")->isEnabled());
    QCOMPARE(driver.rows(), 0);
    QCOMPARE(writesOf(module.journal(), QString()), QStringList());
}

// A serial connection lists one module: it is backed up as the command
// line reads it into a file, and restored the same way as over Ethernet.
void TestWindowRestore::serialRowIsBackedUpAndRestored()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    const QString toolEnd = line.first();
    SComboBox::setPortNameProvider([toolEnd] { return QStringList{toolEnd}; });
    const QStringList moduleArguments{QStringLiteral("--serial"), line.second(),
                                      QStringLiteral("--interface-mask"), kSerialMask};
    const QString ctlFile = work->filePath(QStringLiteral("ctl-serial.json"));
    {
        ModsimRun module;
        QVERIFY2(module.start(moduleArguments), qPrintable(module.output()));
        const CtlRun read =
            CtlRun::run({QStringLiteral("read"), QStringLiteral("--serial"), toolEnd,
                         QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--out"), ctlFile});
        QVERIFY2(read.exitCode == 0, qPrintable(read.summary()));
    }
    ModsimRun module;
    QVERIFY2(module.start(moduleArguments), qPrintable(module.output()));
    WindowDriver driver;
    driver.chooseSerial(toolEnd, 1);
    driver.button("btnConnDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息")), kWaitMs);
    QCOMPARE(driver.rows(), 1);

    const QString folder = backUp(driver, "actionBackupModule");
    const QString uid = driver.cell(0, 0);
    QCOMPARE(jsonFilesIn(folder), QStringList{uid + QStringLiteral(".json")});
    QCOMPARE(contentsOf(QDir(folder).filePath(uid + QStringLiteral(".json"))), contentsOf(ctlFile));

    const QString file = writeRestoreFile(ctlFile, work->path());
    QWidget *preview = openPreview(driver, file);
    QVERIFY(preview);
    QCOMPARE(previewRows(preview).size(), 2);
    preview->findChild<QPushButton *>(QStringLiteral("btnWrite"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("恢复完成, 重启设备后新配置生效"),
                              kWaitMs);
    QCOMPARE(writesOf(module.journal(), QString()),
             (QStringList{QStringLiteral("write 515"), QStringLiteral("commit"), QStringLiteral("write a100"),
                          QStringLiteral("commit")}));
    QCOMPARE(driver.cell(0, 5), QStringLiteral("192.168.001.077"));
    QCOMPARE(driver.combo("cbxUartBaud")->currentText(), QString::number(kRestoredBaud));
}

QTEST_MAIN(TestWindowRestore)
#include "tst_window_restore.moc"
