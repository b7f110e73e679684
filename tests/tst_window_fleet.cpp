/*
 * Drives the configuration window against simulated modules and checks three things it leaves
 * behind: the history of changes written to modules, the exported lists and sheets, and the
 * warning about shared IP addresses. A typical test starts modules, opens a window on them through
 * WindowDriver, clicks a write or export, then compares the window's hints and boxes with the
 * history file and with the modules' own journals of requests. The window works through the event
 * loop, so results are waited for with a time limit rather than read at once. Settings folder,
 * appSettings and history file are made anew for each test, and a history file a test prepares
 * must be in place before the window opens it.
 */
#include "ctlrun.h"
#include "journalvalues.h"
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "ctl/factwording.h"
#include "prj/document/csvsheet.h"
#include "prj/history/historylocation.h"
#include "prj/history/historystore.h"
#include "ui/devicelistmenu.h"
#include "ui/historydialog.h"
#include "ui/historyrowsmodel.h"
#include "ui/scombobox.h"
#include "ui/windowhistory.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const int kWaitMs = 6000; // the 1400 ms search wait, with room for a loaded machine
// Just the start of the hint: tests look for it with startsWith or filter, because what follows
// depends on the case and holds the path of the history file.
const char kHistoryProblem[] = "写入已发送到设备，但修改记录未能保存：";
// This and the two texts below are whole hints. QStringList::contains compares entire entries, so
// a changed character in the window's wording makes the waits on them run into their time limit.
const char kCanWritten[] = "写入CAN口配置成功,重启设备后新配置生效";
const char kUartWritten[] = "写入串口配置成功,重启设备后新配置生效";
const char kMqttWritten[] = "写入MQTT配置成功,重启设备后新配置生效";
const char kRestarting[] = "设备即将重启，请稍后重新连接";
const QStringList kWithEveryInterface = {QStringLiteral("--interface-mask"), QStringLiteral("0xff")};

// The list's IP column.
const int kIpColumn = 5;

// 192.168.1.77 as the Ethernet block holds it: two words, the second octet
// pair in the high half of each.
const int kSharedIpHigh = 0x4D01;
// Each word keeps the earlier octet in its low byte: 0xA8C0 is 0xC0 = 192 then 0xA8 = 168, and
// 0x4D01 is 1 then 0x4D = 77. In the block the word called high comes before the one called low.
const int kSharedIpLow = 0xA8C0;
// 192.168.1.99, an address no module of a seeded run has.
const int kOwnIpHigh = 0x6301;

// Opens the file afresh on each call, so it sees whatever the window has committed by then, and
// read-only, so looking never changes the file. The result of read() is not checked: a caller
// cannot tell a failed read from a module without rows. The tests rely on the rows coming oldest
// first.
QVector<HistoryEntry> historyOf(const QString &uid)
{
    QVector<HistoryEntry> entries;
    HistoryStore store(WindowHistory::path(), HistoryStore::Access::ReadOnly);
    HistoryFilter filter;
    filter.uid = uid;
    store.read(filter, &entries);
    return entries;
}

// The history file and its write-ahead log, as bytes on the disk.
QByteArray historyBytes()
{
    // In write-ahead mode a committed row can stand in the -wal file alone until it is copied into
    // the main file, so a search of the main file could miss it. A file that does not open adds
    // nothing; callers must check that the result is not empty before concluding that a text is
    // absent.
    QByteArray bytes;
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile file(WindowHistory::path() + suffix);
        if (file.open(QIODevice::ReadOnly)) {
            bytes += file.readAll();
        }
    }
    return bytes;
}

// The values a module answered a read of the block with (its journal).
QVector<quint16> answeredRead(const UdpModules &modules, const QString &uid, int start)
{
    // Takes the first answer (function 3 is a read) that matches the uid and the start register,
    // thus the values from before any later write. An empty vector means that no such answer was
    // journalled.
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("tx"))) {
        if (line.value(QStringLiteral("uid")).toString() == uid &&
            line.value(QStringLiteral("function")).toInt() == 3 &&
            line.value(QStringLiteral("start")).toInt() == start) {
            return jsonValues(line);
        }
    }
    return {};
}

// Values of the last write (function 16) to the given start register. Each match replaces the one
// before it, so journal order decides; empty when the block was never written.
QVector<quint16> lastWrite(const QList<QJsonObject> &received, int start)
{
    QVector<quint16> values;
    for (const QJsonObject &line : received) {
        if (line.value(QStringLiteral("function")).toInt() == 16 &&
            line.value(QStringLiteral("start")).toInt() == start) {
            values = jsonValues(line);
        }
    }
    return values;
}

// The requests received, in order, as "function start" (hex start).
QStringList requestsIn(const QList<QJsonObject> &received)
{
    // The start is printed in lower-case hex without padding: a write to 0x051F becomes "16 51f"
    // and a read of 0xA200 becomes "3 a200". Expected lists have to be spelled the same way.
    QStringList requests;
    for (const QJsonObject &line : received) {
        requests << QStringLiteral("%1 %2")
                        .arg(line.value(QStringLiteral("function")).toInt())
                        .arg(line.value(QStringLiteral("start")).toInt(), 0, 16);
    }
    return requests;
}

// Writes the file and returns its path, empty when it could not be written.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    // An existing file is replaced. The QFile is closed when the function returns, which puts the
    // buffered bytes on the disk before a caller hands the path on to the window.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

} // namespace

// Qt Test runs the private slots in the order declared here, with init() and cleanup() around each
// test and around each row of its data. A slot ending in _data fills the table for the slot of the
// same name, whose QFETCH names and types must match the columns.
class TestWindowFleet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void writesAndRestartAreRecorded();
    void refusedWriteIsRecordedAsFailed();
    void writeCountsOnlyWhenReadBackEqual_data();
    void writeCountsOnlyWhenReadBackEqual();
    void unusableHistoryNeverStopsAWrite_data();
    void unusableHistoryNeverStopsAWrite();
    void serialWriteIsRecordedWithItsLine();
    void aLockedHistoryNeverHoldsTheWindow();
    void historyDialogShowsNewestFirst();
    void historyDialogSaysWhatChanged_data();
    void historyDialogSaysWhatChanged();
    void historyDialogFitsTheScreen();
    void historyDialogLeavesANewerFileAsItIs();
    void historyDialogExplainsAMissingOrBrokenFile_data();
    void historyDialogExplainsAMissingOrBrokenFile();
    void windowFindsTheHistoryInOrder_data();
    void windowFindsTheHistoryInOrder();
    void windowAndConfdevctlShareTheRows();
    void exportHoldsEveryModulesValues();
    void failedExportSaysWhy();
    void exportedSheetAppliesWithNothingToChange();
    void exportedSheetLeavesUnreadBlocksEmpty();
    void sharedIpIsNamedAndMarkedAfterEverySearch();

private:
    void openEthernet(WindowDriver &driver, int modules);
    // Opens the list's menu on the row as a right click does and triggers the action.
    void triggerMenuAction(WindowDriver &driver, int row, const char *actionName);
    // Exports the list as a sheet into the file through the menu and its dialog.
    void exportSheet(WindowDriver &driver, const QString &path);
    // Whether the module's history reaches that many rows in time.
    static bool historyReaches(const QString &uid, int rows);
    // Another program (historywriter --hold) holds the history's write lock.
    static bool holdHistoryLock(QProcess &holder);

    // Owned by the fixture: made in init(), removed with its contents in cleanup(). Besides
    // App.ini and the history, some tests put their module profiles and data folders in it.
    QTemporaryDir *settingsDir = nullptr;
};

void TestWindowFleet::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
}

// Each test has its own settings folder, so its own history file.
void TestWindowFleet::init()
{
    settingsDir = new QTemporaryDir;
    // appSettings is a global that the window's code reads too, so it has to point at this folder
    // before a test creates a window.
    appSettings = new QSettings(settingsDir->filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir->path());
}

void TestWindowFleet::cleanup()
{
    // QSettings writes its pending changes when it is destroyed, so it must go while its folder
    // still exists; deleting the QTemporaryDir afterwards removes the folder.
    delete appSettings;
    appSettings = nullptr;
    delete settingsDir;
    settingsDir = nullptr;
}

void TestWindowFleet::cleanupTestCase()
{
    // The provider installed by the serial test is static and stays in place after that test ends.
    // It is dropped here, where it happens even if that test stopped at a failed check.
    SComboBox::setPortNameProvider({});
}

// Connects over Ethernet and returns once the list has the expected number of rows and the search
// has reported its result. The Qt Test macros return from the function they stand in, so a failed
// wait here ends this helper and not the test that called it; the same goes for the other void
// helpers.
void TestWindowFleet::openEthernet(WindowDriver &driver, int modules)
{
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    // Passes as soon as the row count equals the number of modules, so tests that start modules in
    // two runs pass the sum, for example 3 + 1 = 4.
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), modules, kWaitMs);
    // The search's own line, with the warnings that may follow it.
    QTRY_VERIFY_WITH_TIMEOUT(!driver.hints().filter(QStringLiteral("获取到")).isEmpty(), kWaitMs);
}

void TestWindowFleet::triggerMenuAction(WindowDriver &driver, int row, const char *actionName)
{
    QTableView *view = driver.list();
    // visualRect gives viewport coordinates, the same system in which a scroll area reports a
    // context menu request, so the window maps this point to the row as it would for a real right
    // click.
    const QPoint position = view->visualRect(view->model()->index(row, 2)).center();
    // The signal is emitted directly and the menu is looked up on the next line without a wait.
    // That works as long as the window shows the menu without blocking; an exec() in the slot
    // would hold this line until the menu is closed.
    emit view->customContextMenuRequested(position);
    auto *menu = driver.window.findChild<DeviceListMenu *>();
    QVERIFY(menu && menu->isVisible());
    QAction *action = menu->findChild<QAction *>(QLatin1String(actionName));
    QVERIFY(action && action->isEnabled());
    // Closed first, as a click on an entry does, so that no popup is open when the action brings
    // up its dialog. The action belongs to the menu and is used right after, before the event loop
    // can run a deferred deletion.
    menu->close();
    action->trigger();
}

void TestWindowFleet::exportSheet(WindowDriver &driver, const QString &path)
{
    triggerMenuAction(driver, 0, "actionExportSheet");
    auto *dialog = driver.openChild<QFileDialog>("exportSheetDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("导出为配置表"));
    dialog->selectFile(path);
    // accept() is protected in QFileDialog and public in QDialog, hence the cast. The call is
    // virtual, so QFileDialog's own version still runs and announces the chosen file.
    static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kWaitMs);
    QCOMPARE(driver.hints().last(), QStringLiteral("配置表已导出到") + path);
}

bool TestWindowFleet::historyReaches(const QString &uid, int rows)
{
    // The wait ends at "at least", the comparison after it demands "exactly". With rows = 3, a
    // fourth row ends the wait at once and then yields false, so a change recorded twice is
    // noticed instead of being waited out.
    return QTest::qWaitFor([&uid, rows] { return historyOf(uid).size() >= rows; }, kWaitMs) &&
           historyOf(uid).size() == rows;
}

bool TestWindowFleet::holdHistoryLock(QProcess &holder)
{
    // The helper program prints "held" once it has the lock, so returning true means that writers
    // are already shut out. A newline on its standard input makes it let go and end; callers must
    // wait for that end before they start the same QProcess again.
    holder.start(TestSupport::builtProgram(QStringLiteral("historywriter")),
                 {QStringLiteral("--hold"), WindowHistory::path()});
    return holder.waitForReadyRead(kWaitMs) && holder.readLine().trimmed() == "held";
}

void TestWindowFleet::writesAndRestartAreRecorded()
{
    UdpModules modules;
    // The first two arguments are the number of modules and the seed. The same seed with the same
    // options gives the same modules, so expected values can be worked out in the test.
    QVERIFY2(modules.start(2, 51, kWithEveryInterface), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver, 2);
    driver.clickRow(1);
    const QString chosen = driver.cell(1, 0);
    const QString oldIp = QStringLiteral("192.168.1.%1").arg(10 + modules.uids().indexOf(chosen));

    driver.edit("ltxIpAddr")->setText(QStringLiteral("010.000.000.020"));
    driver.button("btnWEthConf")->click();
    driver.selectText("cbxMqttType", QStringLiteral("通用"));
    driver.edit("ltxMqttPassword")->setText(QStringLiteral("s3cret-pw"));
    driver.edit("ltxMqttClient")->setText(QStringLiteral("cid-7"));
    // Clicked without waiting for the Ethernet write to be confirmed. The order of the rows
    // checked below shows that the two writes were still carried out and recorded one after the
    // other.
    driver.button("btnWEthMqtt")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QString::fromUtf8(kMqttWritten)), kWaitMs);
    driver.button("btnResetDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QString::fromUtf8(kRestarting), kWaitMs);

    // One row a change, in the order written, each with what the module answered.
    const struct
    {
        // Fragments rather than whole texts, since before and after hold every field of a block.
        // The restart has no values, so its fragments are empty and match anything; it also has no
        // commit to read back, hence "done" and an empty read-back result.
        const char *block;
        QString beforeHolds;
        QString afterHolds;
        const char *commit;
        const char *readBack;
    } expected[] = {
        {"eth", QStringLiteral("\"ip\":\"%1\"").arg(oldIp), QStringLiteral("\"ip\":\"10.0.0.20\""),
         "committed", "verified"},
        {"mqtt", QStringLiteral("\"clientId\":\"zt-%1\"").arg(chosen),
         QStringLiteral("\"password\":\"changed\""), "committed", "verified"},
        {"restart", QString(), QString(), "done", ""},
    };
    // Must come before the loop: entries.at(index) on a shorter vector would abort the program
    // instead of failing the test.
    QVERIFY(historyReaches(chosen, 3));
    const QVector<HistoryEntry> entries = historyOf(chosen);
    for (int index = 0; index < 3; ++index) {
        const HistoryEntry &entry = entries.at(index);
        QCOMPARE(entry.block, QLatin1String(expected[index].block));
        QCOMPARE(entry.program, QStringLiteral("window"));
        QCOMPARE(entry.transport, QStringLiteral("ethernet uid ") + chosen);
        QCOMPARE(entry.uid, chosen);
        QVERIFY(!entry.model.isEmpty());
        QVERIFY2(entry.before.contains(expected[index].beforeHolds), qPrintable(entry.before));
        QVERIFY2(entry.after.contains(expected[index].afterHolds), qPrintable(entry.after));
        QCOMPARE(entry.commitResult, QLatin1String(expected[index].commit));
        QCOMPARE(entry.readBackResult, QLatin1String(expected[index].readBack));
    }
    QVERIFY(entries.at(1).after.contains(QStringLiteral("\"clientId\":\"cid-7\"")));
    for (const QString &uid : modules.uids()) {
        // The second module was found by the same search but not chosen, so it must have no rows
        // at all.
        QCOMPARE(historyOf(uid).size(), uid == chosen ? 3 : 0);
    }
    // Secrets, old and new, never reach the file.
    const QByteArray bytes = historyBytes();
    // Without this check the two that follow would also pass if no file had been read.
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains("s3cret-pw"));
    QVERIFY(!bytes.contains("zt-pass"));
}

void TestWindowFleet::refusedWriteIsRecordedAsFailed()
{
    UdpModules modules;
    // The module answers requests for the CAN block with an exception, so neither the read on
    // connecting nor the write succeeds.
    QVERIFY2(modules.start(1, 58,
                           kWithEveryInterface +
                               QStringList{QStringLiteral("--exception-block"), QStringLiteral("can")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver, 1);
    const QString uid = driver.cell(0, 0);
    // The block's read was refused too, so the box holds no choice until one is made.
    driver.pickText("cbxCanBaud", QStringLiteral("125K"));
    driver.button("btnWCanConf")->click();

    // A refused write still makes a row. The hints are printed on failure because they say what
    // the window believed had happened.
    QVERIFY2(historyReaches(uid, 1), qPrintable(driver.hints().join(QLatin1Char('\n'))));
    const HistoryEntry entry = historyOf(uid).first();
    QCOMPARE(entry.block, QStringLiteral("can"));
    QVERIFY2(entry.commitResult.startsWith(QStringLiteral("failed: error")), qPrintable(entry.commitResult));
    // The row keeps the values the window tried to write although the module did not take them;
    // commitResult is what tells the two cases apart.
    QVERIFY2(entry.after.contains(QStringLiteral("\"rateKbps\":125")), qPrintable(entry.after));
    QVERIFY(!driver.hints().contains(QString::fromUtf8(kCanWritten)));
}

// After its commit the block is read back: the write's hint only when the
// module gives back every field as written, otherwise a box naming them.
void TestWindowFleet::writeCountsOnlyWhenReadBackEqual_data()
{
    // Options added to the simulator's command line, each making it misbehave in one way after a
    // write it has accepted.
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("boxLines"); // none: the write is confirmed
    QTest::addColumn<QString>("readBack");
    QTest::newRow("kept as written") << QStringList() << QStringList() << "verified";
    // The module stores each value one higher than it was sent: 9 comes back as 10 and 125 as 126.
    // Both fields are wrong, so both must be named in the box and in the history row.
    QTest::newRow("stored otherwise")
        << QStringList{"--altered-block", "can"}
        << QStringList{"can.address: 写入 9, 读回 10", "can.rateKbps: 写入 125, 读回 126"}
        << "mismatch: can.address, can.rateKbps";
    // The module accepts the write but keeps what it had, so the rate reads 250 again. Only the
    // rate is demanded here and readBack is just the start of the text, which leaves open whether
    // the address is named as well.
    QTest::newRow("old values kept") << QStringList{"--unwritten-block", "can"}
                                     << QStringList{"can.rateKbps: 写入 125, 读回 250"} << "mismatch: ";
}

void TestWindowFleet::writeCountsOnlyWhenReadBackEqual()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, boxLines);
    QFETCH(QString, readBack);
    UdpModules modules;
    QVERIFY2(modules.start(1, 61, kWithEveryInterface + faults), qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver, 1);
    const QString uid = driver.cell(0, 0);
    driver.find<QSpinBox>("sbxCanSetDevAddr")->setValue(9);
    driver.selectText("cbxCanBaud", QStringLiteral("125K"));
    driver.button("btnWCanConf")->click();

    // The row carries the read-back result, so by the time it can be read the block, the commit
    // and the check have all gone over the line. That is why the journal below is examined without
    // a further wait.
    QVERIFY2(historyReaches(uid, 1), qPrintable(driver.hints().join(QLatin1Char('\n'))));
    const HistoryEntry entry = historyOf(uid).first();
    // The commit itself succeeded in all three cases; a deviation shows in readBackResult alone.
    QCOMPARE(entry.commitResult, QStringLiteral("committed"));
    QVERIFY2(entry.readBackResult.startsWith(readBack), qPrintable(entry.readBackResult));
    // The block, its commit, then the read that checks it, and nothing more.
    QList<QJsonObject> received;
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("uid")).toString() == uid) {
            received << line;
        }
    }
    // Connecting has already put reads in the journal, so only the last three requests are
    // compared. A repeated write or a second check would shift them and fail.
    QCOMPARE(requestsIn(received).mid(received.size() - 3),
             (QStringList{QStringLiteral("16 a200"), QStringLiteral("16 51f"), QStringLiteral("3 a200")}));

    // The confirmed case ends here: its hint appears and no box may have opened.
    if (boxLines.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QString::fromUtf8(kCanWritten)), kWaitMs);
        QVERIFY(boxes.boxes().isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, kWaitMs);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("写入未确认"));
    for (const QString &line : boxLines) {
        // Splitting the text first means that a line has to match as a whole, not as part of a
        // longer one.
        QVERIFY2(boxes.boxes().first().text.split(QLatin1Char('\n')).contains(line),
                 qPrintable(boxes.boxes().first().text));
        // The part before the colon is the field's path: "can.rateKbps: 写入 125, 读回 126" gives
        // "can.rateKbps", which the history row must name too.
        QVERIFY2(entry.readBackResult.contains(line.section(QLatin1Char(':'), 0, 0)),
                 qPrintable(entry.readBackResult));
    }
    QVERIFY(driver.hints().contains(QStringLiteral("写入CAN配置未确认: 设备读回的值与写入的不一致")));
    QVERIFY(!driver.hints().contains(QString::fromUtf8(kCanWritten)));
}

void TestWindowFleet::unusableHistoryNeverStopsAWrite_data()
{
    QTest::addColumn<QByteArray>("content");
    // Content with no SQLite header at all, so it is not recognised as a database.
    QTest::newRow("no database") << QByteArray(8192, 'x');
    // The file starts with SQLite's 16-byte signature and is filled up to 16 + 4080 = 4096 bytes
    // with bytes that make no valid header. The explicit length 16 keeps the zero byte that ends
    // the signature; without it the constructor would stop in front of that byte.
    QTest::newRow("damaged header") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x7f');
}

void TestWindowFleet::unusableHistoryNeverStopsAWrite()
{
    QFETCH(QByteArray, content);
    // Put in place before the window exists, so the window meets the unusable file from its start.
    const QString path = writeFile(WindowHistory::path(), content);
    QVERIFY(!path.isEmpty());
    UdpModules modules;
    QVERIFY2(modules.start(1, 52, kWithEveryInterface), qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver, 1);
    const QString uid = driver.cell(0, 0);

    driver.find<QSpinBox>("sbxCanSetDevAddr")->setValue(9);
    driver.selectText("cbxCanBaud", QStringLiteral("125K"));
    driver.button("btnWCanConf")->click();
    // Waiting on the last hint fixes the order as well: the success of the write is reported
    // first, the trouble with the history after it.
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QString::fromUtf8(kHistoryProblem)), kWaitMs);

    QList<QJsonObject> received;
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("uid")).toString() == uid) {
            received << line;
        }
    }
    // The module received the complete block, with the 9 and the 125 set above in its last two
    // registers, followed by the commit at 0x051F. The failed record neither cut the write short
    // nor held back its commit.
    QCOMPARE(lastWrite(received, 0xA200), (QVector<quint16>{1, 1, 9, 125}));
    QCOMPARE(lastWrite(received, 0x051F), (QVector<quint16>{0x5A51}));
    QVERIFY(driver.hints().contains(QString::fromUtf8(kCanWritten)));
    const QStringList problems = driver.hints().filter(QString::fromUtf8(kHistoryProblem));
    // Told once for the change, naming the file, and as a hint only: a message box would interrupt
    // someone whose write did succeed.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(path), qPrintable(problems.first()));
    QVERIFY(boxes.boxes().isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The unusable file may be somebody's damaged history, so the window must not replace, empty
    // or repair it.
    QCOMPARE(file.readAll(), content);
}

void TestWindowFleet::serialWriteIsRecordedWithItsLine()
{
    // Two connected pseudo-terminal ends stand in for a serial cable: the window opens the first,
    // the simulated module the second.
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    const QString toolEnd = line.first();
    // Makes the port box offer this end. toolEnd is captured by value because the provider stays
    // installed after this function has returned, until cleanupTestCase().
    SComboBox::setPortNameProvider([toolEnd] { return QStringList{toolEnd}; });
    ModsimRun module;
    QVERIFY2(module.start({QStringLiteral("--serial"), line.second(), QStringLiteral("--interface-mask"),
                           QStringLiteral("0x81")}),
             qPrintable(module.output()));
    // The uid is taken from the simulator's own listing. The interface mask must be the same as in
    // the run above for the listing to describe the same module.
    const QString uid = ModsimRun::listModules({QStringLiteral("--interface-mask"), QStringLiteral("0x81")})
                            .first()
                            .value(QStringLiteral("uid"))
                            .toString();
    WindowDriver driver;
    driver.chooseSerial(toolEnd, 1);
    driver.button("btnConnDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息")), kWaitMs);

    driver.selectText("cbxUartBaud", QStringLiteral("19200"));
    driver.selectText("cbxUartStopBits", QStringLiteral("2"));
    driver.button("btnWUartConf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QString::fromUtf8(kUartWritten)), kWaitMs);

    QVERIFY(historyReaches(uid, 1));
    const HistoryEntry entry = historyOf(uid).first();
    // For a serial connection the transport names the port and the module address chosen above,
    // where an Ethernet row names the uid.
    QCOMPARE(entry.transport, QStringLiteral("serial %1 address 1").arg(toolEnd));
    QCOMPARE(entry.block, QStringLiteral("uart"));
    QVERIFY2(entry.before.contains(QStringLiteral("\"baud\":9600")), qPrintable(entry.before));
    QVERIFY2(entry.before.contains(QStringLiteral("\"stopBits\":\"one\"")), qPrintable(entry.before));
    QVERIFY2(entry.after.contains(QStringLiteral("\"baud\":19200")), qPrintable(entry.after));
    QVERIFY2(entry.after.contains(QStringLiteral("\"stopBits\":\"two\"")), qPrintable(entry.after));
    QCOMPARE(entry.commitResult, QStringLiteral("committed"));
    QCOMPARE(entry.readBackResult, QStringLiteral("verified"));
    // What the row says was sent is what the module received, then read back.
    const QList<QJsonObject> received = module.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
    // The stop bits stand in the fourth register of the block, 2 for the two chosen above. mid()
    // yields an empty vector if nothing was written, so that case fails the comparison instead of
    // aborting on an index out of range.
    QCOMPARE(lastWrite(received, 0x0515).mid(3, 1), QVector<quint16>{2});
    QCOMPARE(requestsIn(received).mid(received.size() - 3),
             (QStringList{QStringLiteral("16 515"), QStringLiteral("16 51f"), QStringLiteral("3 515")}));
}

// Another program holds the history's write lock (an open sqlite3
// session): the window goes on, says the change waits, and records it once
// the lock is gone. Held to the end, what still waits is listed on standard
// error when the window closes.
void TestWindowFleet::aLockedHistoryNeverHoldsTheWindow()
{
    QProcess holder;
    // The lock is taken before the window is created, so the first change it tries to record
    // already finds the history locked.
    QVERIFY(holdHistoryLock(holder));
    UdpModules modules;
    QVERIFY2(modules.start(1, 59, kWithEveryInterface), qPrintable(modules.errorText()));
    // On the heap so that the test can destroy the window in the middle, at driver.reset(), and
    // look at what it says while closing.
    auto driver = std::make_unique<WindowDriver>();
    openEthernet(*driver, 1);
    const QString uid = driver->cell(0, 0);

    driver->edit("ltxIpAddr")->setText(QStringLiteral("010.000.000.021"));
    driver->button("btnWEthConf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver->hints().filter(QStringLiteral("暂时未能记入历史")).size() == 1, kWaitMs);
    // The holder keeps out writers but not readers, so this read shows that the change really is
    // waiting and not yet in the file.
    QVERIFY(historyOf(uid).isEmpty());

    // Ends the holder. Nothing is clicked after this: the window has to notice by itself that the
    // history is free again and record the waiting change.
    holder.write("\n");
    QVERIFY(holder.waitForFinished(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(driver->hints().contains(QStringLiteral("等待中的修改已记入历史（1条）")),
                             kWaitMs);
    QVERIFY(historyReaches(uid, 1));
    QCOMPARE(historyOf(uid).constFirst().block, QStringLiteral("eth"));

    // The QProcess can be started a second time because its first run has finished.
    QVERIFY(holdHistoryLock(holder));
    driver->edit("ltxIpAddr")->setText(QStringLiteral("010.000.000.022"));
    driver->button("btnWEthConf")->click();
    // Hints accumulate, so the notice from the first change is still there and the second one
    // brings the count to two.
    QTRY_VERIFY_WITH_TIMEOUT(driver->hints().filter(QStringLiteral("暂时未能记入历史")).size() == 2, kWaitMs);
    QTemporaryFile errors;
    QVERIFY(errors.open());
    // Standard error is redirected at the level of the file descriptor, which catches output from
    // C stdio and from Qt alike. No test macro may stand between here and close(savedError): a
    // failed one would return and leave the rest of the run writing into the temporary file.
    const int savedError = dup(STDERR_FILENO);
    dup2(errors.handle(), STDERR_FILENO);
    driver.reset();
    // Flushed while descriptor 2 still leads to the file; text left in the buffer would otherwise
    // go to the real standard error.
    fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    // Opened a second time by name so that reading starts at the beginning; the first handle's
    // position has moved with what was written through it.
    QFile written(errors.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString told = QString::fromUtf8(written.readAll());
    QVERIFY2(told.contains(QStringLiteral("1 change(s) written to modules were not recorded")),
             qPrintable(told));
    // The listing must name the module, the block and the new value, enough to enter the lost
    // change by hand.
    QVERIFY2(told.contains(uid + QStringLiteral(" eth")) && told.contains(QStringLiteral("10.0.0.22")),
             qPrintable(told));
    holder.write("\n");
    QVERIFY(holder.waitForFinished(kWaitMs));
    // Still just the first change: the second was given up when the window closed and does not
    // turn up after the lock is gone.
    QCOMPARE(historyOf(uid).size(), 1);
}

void TestWindowFleet::historyDialogShowsNewestFirst()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 53, kWithEveryInterface), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver, 1);
    const QString uid = driver.cell(0, 0);
    // Written without changing a field, to get a row whose before and after are equal.
    driver.button("btnWCanConf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QString::fromUtf8(kCanWritten)), kWaitMs);
    driver.selectText("cbxUartBaud", QStringLiteral("19200"));
    driver.button("btnWUartConf")->click();
    // Two rows in the file before the dialog opens, as the checks below expect to find both when
    // it appears.
    QVERIFY(historyReaches(uid, 2));

    triggerMenuAction(driver, 0, "actionModuleHistory");
    auto *dialog = driver.openChild<HistoryDialog>("HistoryDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->problem(), QString());
    const QAbstractItemModel *rows = dialog->table()->model();
    QVERIFY(rows);
    QCOMPARE(rows->rowCount(), 2);
    const QStringList headers = {QStringLiteral("时间"),     QStringLiteral("程序"),
                                 QStringLiteral("用户"),     QStringLiteral("主机"),
                                 QStringLiteral("配置块"),   QStringLiteral("修改内容"),
                                 QStringLiteral("提交结果"), QStringLiteral("回读结果")};
    QCOMPARE(rows->columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(rows->headerData(column, Qt::Horizontal).toString(), headers.at(column));
    }
    const QVector<HistoryEntry> entries = historyOf(uid);
    for (int row = 0; row < 2; ++row) {
        // historyOf gives the oldest row first and the dialog the newest, so with two rows dialog
        // row 0 belongs to entry 1 and row 1 to entry 0.
        const HistoryEntry &entry = entries.at(1 - row);
        const QString shownTime = rows->index(row, 0).data().toString();
        // The recorded time is converted to local time and shown to the second; comparing the
        // formatted text leaves out the fractions.
        QCOMPARE(shownTime, entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(rows->index(row, 1).data().toString(), QStringLiteral("window"));
        QCOMPARE(rows->index(row, 4).data().toString(), entry.block);
        QCOMPARE(rows->index(row, 6).data().toString(), QStringLiteral("committed"));
        QCOMPARE(rows->index(row, 7).data().toString(), QStringLiteral("verified"));
    }
    QCOMPARE(rows->index(0, 4).data().toString(), QStringLiteral("uart"));
    const QStringList uartChanges = rows->index(0, 5).data().toString().split(QLatin1Char('\n'));
    QVERIFY2(uartChanges.contains(QStringLiteral("baud: 9600 → 19200")), qPrintable(uartChanges.join('|')));
    QCOMPARE(rows->index(1, 4).data().toString(), QStringLiteral("can"));
    // The CAN block was written as the module held it.
    QCOMPARE(rows->index(1, 5).data().toString(), QStringLiteral("(无变化)"));

    // Closing the dialog lets go of the file.
    dialog->close();
    // Closing only schedules the deletion, so the test waits until the dialog is gone before it
    // looks for its database connection.
    QTRY_VERIFY(!driver.window.findChild<HistoryDialog *>());
    QVERIFY(QSqlDatabase::connectionNames().filter(QStringLiteral("dialog")).isEmpty());
}

// One line a changed field in the window's language, a secret only as
// changed whatever the row holds; every field of both sides in the tooltip.
void TestWindowFleet::historyDialogSaysWhatChanged_data()
{
    // shown is the exact text of the change cell. inTooltip lists fragments that must appear in
    // its tooltip, including unchanged fields, which the cell leaves out.
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("inTooltip");
    // serverPort and userName are equal on both sides, so the cell does not mention them. The
    // password stands only in after and still reads 已更改 rather than "- → changed".
    QTest::newRow("several fields and a secret")
        << "mqtt"
        << R"({"enabled":false,"serverAddress":"broker.local","serverPort":1883,"userName":"zt-user"})"
        << R"({"enabled":true,"serverAddress":"broker.plant.example","serverPort":1883,"userName":"zt-user",)"
           R"("password":"changed"})"
        << "enabled: false → true\nserverAddress: \"broker.local\" → \"broker.plant.example\"\npassword: "
           "已更改"
        << QStringList{"全部字段 (修改前 → 修改后):", "enabled: false → true", "serverPort: 1883",
                       "password: 已更改"};
    // The two server types have different fields. A field present on one side only has "-" on the
    // other, so the switch shows userName leaving and productKey arriving.
    QTest::newRow("server type switched, Aliyun secret")
        << "mqtt"
        << R"({"serverType":"generic","userName":"zt-user","clientId":"line-7"})"
        << R"({"serverType":"aliyun","productKey":"pk-1","deviceName":"dn-1","deviceSecret":"changed"})"
        << "serverType: generic → aliyun\nuserName: \"zt-user\" → -\nclientId: \"line-7\" → -\n"
           "productKey: - → \"pk-1\"\ndeviceName: - → \"dn-1\"\ndeviceSecret: 已更改"
        << QStringList{"serverType: generic → aliyun", "deviceSecret: 已更改"};
    // Here the row itself holds real secret values, which the dialog must still reduce to 已更改. The
    // lines follow the dialog's own field order, not the JSON's: password comes first in both
    // objects and last in the cell.
    QTest::newRow("secret values of a row from elsewhere")
        << "mqtt"
        << R"({"password":"old-s3cret","serverPort":1883})"
        << R"({"password":"new-s3cret","serverPort":8883})"
        << "serverPort: 1883 → 8883\npassword: 已更改" << QStringList{"password: 已更改"};
    QTest::newRow("serial settings") << "uart"
                                     << R"({"address":1,"baud":9600,"stopBits":"one"})"
                                     << R"({"address":1,"baud":19200,"stopBits":"two"})"
                                     << "baud: 9600 → 19200\nstopBits: one → two"
                                     << QStringList{"address: 1", "baud: 9600 → 19200"};
    // Equal values give the fixed text for no change, while the tooltip still lists the fields.
    QTest::newRow("written as the module held it")
        << "can"
        << R"({"address":1,"rateKbps":250})"
        << R"({"address":1,"rateKbps":250})"
        << "(无变化)" << QStringList{"address: 1", "rateKbps: 250"};
    // A restart has no values on either side; its change cell must stay empty and not claim that
    // nothing changed.
    QTest::newRow("restart") << "restart" << QString() << QString() << QString() << QStringList();
}

void TestWindowFleet::historyDialogSaysWhatChanged()
{
    QFETCH(QString, block);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QFETCH(QStringList, inTooltip);
    HistoryEntry entry = HistoryEntry::stamped(QStringLiteral("window"));
    entry.uid = QStringLiteral("0123456789abcdef01234567");
    entry.block = block;
    entry.before = before;
    entry.after = after;
    entry.commitResult = QStringLiteral("committed");
    {
        // The scope closes the writing store before the dialog opens the same file.
        HistoryStore store(WindowHistory::path());
        QVERIFY2(store.record({entry}), qPrintable(store.failure().systemReason));
    }
    HistoryDialog dialog(WindowHistory::path(), entry.uid, nullptr);
    QCOMPARE(dialog.problem(), QString());
    // Column 5 is the one headed 修改内容, counted from zero.
    const QModelIndex change = dialog.table()->model()->index(0, 5);
    QCOMPARE(change.data().toString(), shown);
    const QString tooltip = change.data(Qt::ToolTipRole).toString();
    for (const QString &line : inTooltip) {
        QVERIFY2(tooltip.contains(line), qPrintable(tooltip));
    }
    // The secrets in the data contain "s3cret", so this one search covers the old and the new
    // value in the cell, and the next line does the same for the tooltip.
    QVERIFY(!change.data().toString().contains(QStringLiteral("s3cret")));
    QVERIFY(!tooltip.contains(QStringLiteral("s3cret")));
}

// The offscreen screen is 800 x 600: the dialog stays on the screen it
// opens on, the change in view, however long the rows are.
void TestWindowFleet::historyDialogFitsTheScreen()
{
    HistoryEntry entry = HistoryEntry::stamped(QStringLiteral("command line"));
    entry.uid = QStringLiteral("0123456789abcdef01234567");
    entry.transport = QStringLiteral("ethernet uid ") + entry.uid;
    entry.block = QStringLiteral("mqtt");
    // Long enough that the two topics together ask for a column far wider than the screen if the
    // dialog sized itself to its text.
    const QString topic(100, QLatin1Char('t'));
    entry.before = QStringLiteral(R"({"publishTopic":"plant/line-7/%1","subscribeTopic":"down"})").arg(topic);
    entry.after = QStringLiteral(R"({"publishTopic":"plant/line-8/%1","subscribeTopic":"up"})").arg(topic);
    entry.commitResult = QStringLiteral("committed");
    entry.readBackResult = QStringLiteral("mismatch: mqtt.publishTopic, mqtt.subscribeTopic");
    {
        HistoryStore store(WindowHistory::path());
        QVERIFY2(store.record({entry}), qPrintable(store.failure().systemReason));
    }
    QWidget window;
    window.resize(400, 300);
    window.show();
    // Created with new because WA_DeleteOnClose makes the dialog delete itself; an object on the
    // stack would be destroyed twice.
    auto *dialog = new HistoryDialog(WindowHistory::path(), entry.uid, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The geometry is final only once the window system has shown the dialog, so it is measured
    // after that.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY2(screen.contains(dialog->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                      .arg(dialog->frameGeometry().width())
                                                                      .arg(dialog->frameGeometry().height())
                                                                      .arg(screen.width())
                                                                      .arg(screen.height())));
    // The change column stands whole in view, without scrolling.
    const QHeaderView *header = dialog->table()->horizontalHeader();
    // The two positions differ by the amount scrolled sideways, so equality means no scrolling.
    // The next line then requires the column's right edge, its start plus its width, to lie within
    // the viewport.
    QCOMPARE(header->sectionViewportPosition(5), header->sectionPosition(5));
    QVERIFY(header->sectionPosition(5) + header->sectionSize(5) <= dialog->table()->viewport()->width());
    dialog->close();
}

// A file of a newer version is named as such and left exactly as it was:
// its version is read before anything else, on a read-only connection.
void TestWindowFleet::historyDialogLeavesANewerFileAsItIs()
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        database.setDatabaseName(WindowHistory::path());
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)")));
        // One above the version this program writes, the smallest number that counts as newer.
        QVERIFY(query.exec(
            QStringLiteral("INSERT INTO schema_version VALUES (%1)").arg(HistoryStore::kSchemaVersion + 1)));
        // The table has the columns a history needs, so the dialog cannot be turning the file down
        // for lacking them; the version alone is the reason.
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE changes (id INTEGER PRIMARY KEY, time TEXT, program TEXT, "
                           "user TEXT, host TEXT, transport TEXT, uid TEXT, model TEXT, "
                           "block TEXT, value_before TEXT, value_after TEXT, "
                           "commit_result TEXT, read_back_result TEXT)")));
        database.close();
    }
    // Qt wants a connection removed only when no QSqlDatabase or QSqlQuery uses it any more, which
    // is why both live in the scope above.
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    QFile file(WindowHistory::path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    // The names are kept as well because SQLite can place -wal or -shm files next to a database it
    // opens, a trace the bytes of the main file would not show.
    const QStringList files = QDir(settingsDir->path()).entryList(QDir::Files);

    UdpModules modules;
    QVERIFY2(modules.start(1, 57, kWithEveryInterface), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver, 1);
    triggerMenuAction(driver, 0, "actionModuleHistory");
    auto *dialog = driver.openChild<HistoryDialog>("HistoryDialog");
    QVERIFY(dialog);
    QVERIFY2(dialog->problem().contains(QStringLiteral("由更新的版本写入")), qPrintable(dialog->problem()));
    // Without a model the table shows nothing, not even rows it might have been able to read.
    QVERIFY(!dialog->table()->model());
    dialog->close();
    // The dialog must be gone, and its connection with it, before the file is compared; a change
    // made on closing would otherwise be missed.
    QTRY_VERIFY(!driver.window.findChild<HistoryDialog *>());

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    QCOMPARE(QDir(settingsDir->path()).entryList(QDir::Files), files);
}

void TestWindowFleet::historyDialogExplainsAMissingOrBrokenFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problemStart");
    // Empty content stands for no file at all: the test then skips writing one.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("还没有修改记录");
    QTest::newRow("no database") << QByteArray(8192, 'x') << QStringLiteral("无法打开修改记录");
}

void TestWindowFleet::historyDialogExplainsAMissingOrBrokenFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problemStart);
    if (!content.isEmpty()) {
        QVERIFY(!writeFile(WindowHistory::path(), content).isEmpty());
    }
    UdpModules modules;
    QVERIFY2(modules.start(1, 54), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver, 1);
    triggerMenuAction(driver, 0, "actionModuleHistory");
    auto *dialog = driver.openChild<HistoryDialog>("HistoryDialog");
    QVERIFY(dialog);
    QVERIFY2(dialog->problem().startsWith(problemStart), qPrintable(dialog->problem()));
    QVERIFY(dialog->problem().contains(WindowHistory::path()));
    QVERIFY(!dialog->table()->model());
    // Looking must not create the file: a missing history is still missing after the dialog has
    // opened.
    QCOMPARE(QFile::exists(WindowHistory::path()), !content.isEmpty());
    dialog->close();
}

void TestWindowFleet::windowFindsTheHistoryInOrder_data()
{
    // Relative to the settings folder; empty: not set.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("setting"); // App.ini's HistoryPath
    QTest::addColumn<QString>("expectedFile");
    // Neither source is set, so the location falls back to the per-user data folder, which the
    // test points below the settings folder.
    QTest::newRow("per-user file in XDG_DATA_HOME")
        << QString() << QString() << "data/confdev/history.sqlite";
    QTest::newRow("HistoryPath from App.ini's folder") << QString() << "site/history.sqlite"
                                                       << "site/history.sqlite";
    // Both are set and name different files, so the outcome shows which one wins.
    QTest::newRow("CONFDEV_HISTORY over HistoryPath") << "variable.sqlite"
                                                      << "site/history.sqlite"
                                                      << "variable.sqlite";
}

// The window records where it reads: the file found first in that order.
void TestWindowFleet::windowFindsTheHistoryInOrder()
{
    QFETCH(QString, variable);
    QFETCH(QString, setting);
    QFETCH(QString, expectedFile);
    const QDir top(settingsDir->path());
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The environment belongs to the whole process. The guard puts the old value back even when a
    // failed check leaves the function early, so later tests do not inherit this folder.
    const auto restore = qScopeGuard([dataHome]() { qputenv("XDG_DATA_HOME", dataHome); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(top.filePath(QStringLiteral("data"))));
    if (variable.isEmpty()) {
        qunsetenv(HistoryLocation::kVariable);
    } else {
        qputenv(HistoryLocation::kVariable, QFile::encodeName(top.filePath(variable)));
    }
    if (!setting.isEmpty()) {
        appSettings->setValue(QStringLiteral("HistoryPath"), setting);
    }
    // A relative HistoryPath counts from App.ini's folder, which is the settings folder here, so
    // "site/history.sqlite" must come out below it and not below the working directory.
    QCOMPARE(WindowHistory::path(), top.filePath(expectedFile));
    HistoryEntry entry = HistoryEntry::stamped(QStringLiteral("window"));
    entry.uid = QStringLiteral("0123456789abcdef01234567");
    entry.block = QStringLiteral("restart");
    {
        // The scope destroys the WindowHistory, and closes its side of the file, before the row is
        // looked for.
        WindowHistory history;
        history.record({entry});
    }
    // Opens the expected file by its own path and with an empty filter: the row must be in this
    // very file, and be the only one there.
    HistoryStore store(top.filePath(expectedFile), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    QVERIFY2(store.read(HistoryFilter(), &entries), qPrintable(store.failure().systemReason));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).uid, entry.uid);
}

// Started with the same environment, the window and confdevctl use one
// file: what the window recorded confdevctl lists, and the window's
// History dialog shows those rows, newest first.
void TestWindowFleet::windowAndConfdevctlShareTheRows()
{
    const QDir top(settingsDir->path());
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([dataHome]() { qputenv("XDG_DATA_HOME", dataHome); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(top.filePath(QStringLiteral("data"))));
    qunsetenv(HistoryLocation::kVariable);
    const QString uid = QStringLiteral("0123456789abcdef01234567");
    QVector<HistoryEntry> recorded;
    for (const char *block : {"uart", "eth"}) {
        HistoryEntry entry = HistoryEntry::stamped(QStringLiteral("window"));
        entry.uid = uid;
        entry.block = QLatin1String(block);
        // Adds 0 seconds to the first entry and 1 to the second, so their order does not hang on
        // two stamps taken almost at the same instant, and the displayed times differ.
        entry.time = entry.time.addSecs(recorded.size());
        entry.commitResult = QStringLiteral("committed");
        recorded << entry;
    }
    {
        WindowHistory history;
        history.record(recorded);
    }
    QVERIFY(QFile::exists(top.filePath(QStringLiteral("data/confdev/history.sqlite"))));

    // confdevctl runs in a folder of its own, so it can find the file through the environment only
    // and not because it was started next to it.
    const QDir elsewhere(top.filePath(QStringLiteral("elsewhere")));
    QVERIFY(QDir().mkpath(elsewhere.path()));
    // systemEnvironment() reads the environment as it is now, with the changes made above, so the
    // child process resolves the same history file as this one.
    const CtlRun run =
        CtlRun::run({QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")},
                    elsewhere.path(), QProcessEnvironment::systemEnvironment());
    QVERIFY2(run.exitCode == 0, qPrintable(run.summary()));
    QStringList listed;
    for (const QJsonValue &row : run.jsonList(QStringLiteral("changes"))) {
        listed << row.toObject().value(QStringLiteral("uid")).toString() + QLatin1Char('/') +
                      row.toObject().value(QStringLiteral("block")).toString();
    }
    // The command line lists the oldest change first, the dialog below the newest first; the two
    // orders are meant to differ.
    QCOMPARE(listed, (QStringList{uid + QStringLiteral("/uart"), uid + QStringLiteral("/eth")}));

    HistoryDialog dialog(WindowHistory::path(), uid, nullptr);
    QCOMPARE(dialog.problem(), QString());
    const QAbstractItemModel *rows = dialog.table()->model();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->index(0, HistoryRowsModel::Block).data().toString(), QStringLiteral("eth"));
    QCOMPARE(rows->index(1, HistoryRowsModel::Block).data().toString(), QStringLiteral("uart"));
    QCOMPARE(rows->index(0, HistoryRowsModel::Time).data().toString(),
             recorded.at(1).time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TestWindowFleet::exportHoldsEveryModulesValues()
{
    UdpModules modules;
    QVERIFY2(modules.start(3, 55, kWithEveryInterface), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver, 3);
    // The seeded modules have addresses of their own, so no shared address may be reported.
    QVERIFY(driver.hints().filter(QStringLiteral("警告")).isEmpty());

    QTemporaryDir exportDir;
    const QString path = exportDir.filePath(QStringLiteral("fleet.csv"));
    triggerMenuAction(driver, 0, "actionExportList");
    auto *dialog = driver.openChild<QFileDialog>("exportListDialog");
    QVERIFY(dialog);
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kWaitMs);
    // The folder of the export is remembered in the settings.
    QCOMPARE(appSettings->value(QStringLiteral("ExportFolder")).toString(), exportDir.path());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of the
    // Chinese titles.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("\r\n"));
    QVERIFY(!bytes.contains("zt-pass"));
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(bytes, &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(sheet.header().mid(0, 5),
             (QStringList{QStringLiteral("uid"), QStringLiteral("设备型号"), QStringLiteral("串口地址"),
                          QStringLiteral("MAC"), QStringLiteral("网口当前地址")}));
    // Returns -1 for a title that is not in the header; the loop below checks this before using it
    // as an index.
    const auto column = [&sheet](const char *title) {
        return sheet.header().indexOf(QString::fromUtf8(title));
    };
    QCOMPARE(sheet.rows().size(), 3);

    // The same count, seed and mask as in the run above, so this listing describes the same
    // modules in the order of uids() and one index serves both.
    const QList<QJsonObject> listed = ModsimRun::listModules(
        {QStringLiteral("--modules"), QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("55"),
         QStringLiteral("--interface-mask"), QStringLiteral("0xff")});
    for (const CsvSheet::Row &row : sheet.rows()) {
        const QString uid = row.cells.at(0);
        const int index = modules.uids().indexOf(uid);
        QVERIFY2(index >= 0, qPrintable(uid));
        const QString ip = QStringLiteral("192.168.1.%1").arg(10 + index);
        // Expected serial values come from what the module itself answered, not from the window.
        // Register 2 is the address and register 5 the baud rate in hundreds, so 96 there stands
        // for 9600.
        const QVector<quint16> uart = answeredRead(modules, uid, 0x0515);
        QCOMPARE(uart.size(), 10);
        const struct
        {
            const char *title;
            QString value;
        } cells[] = {
            {"设备型号", listed.at(index).value(QStringLiteral("model")).toString()},
            {"MAC", listed.at(index).value(QStringLiteral("mac")).toString()},
            {"串口地址", QString::number(uart.at(2))},
            {"串口波特率", QString::number(uart.at(5) * 100)},
            {"网口当前地址", ip},
            {"IP地址", ip},
            {"子网掩码", QStringLiteral("255.255.255.0")},
            {"网关", QStringLiteral("192.168.1.1")},
            {"CAN波特率（kbit/s）", QStringLiteral("250")},
            {"MQTT服务器地址", QStringLiteral("broker.local")},
            {"MQTT服务器端口", QStringLiteral("1883")},
            {"MQTT用户名", QStringLiteral("zt-user")},
            {"MQTT客户端ID", QStringLiteral("zt-") + uid},
            {"MQTT发布主题", QStringLiteral("ZT")},
        };
        for (const auto &cell : cells) {
            QVERIFY2(column(cell.title) >= 0, cell.title);
            QCOMPARE(row.cells.at(column(cell.title)), cell.value);
        }
    }
}

void TestWindowFleet::failedExportSaysWhy()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 56), qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver, 1);
    triggerMenuAction(driver, 0, "actionExportList");
    auto *dialog = driver.openChild<QFileDialog>("exportListDialog");
    QVERIFY(dialog);
    // A folder where the file should go: nothing can be written there.
    const QString path = settingsDir->path();
    // The signal is emitted by hand with a folder as the file, a choice the dialog would not let
    // through itself. reject() then closes the dialog without announcing a second choice.
    emit dialog->fileSelected(path);
    dialog->reject();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, kWaitMs);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("错误"));
    QVERIFY2(boxes.boxes().first().text.startsWith(QStringLiteral("设备列表未能导出到") + path),
             qPrintable(boxes.boxes().first().text));
    // The failed export must leave what stands at the path as it was.
    QVERIFY(QFileInfo(path).isDir());
}

// The sheet goes round: what the window exported, `apply` takes back with
// nothing to write, texts a spreadsheet would take for formulas included,
// and no secret leaves the modules.
void TestWindowFleet::exportedSheetAppliesWithNothingToChange()
{
    // One module of its own on the second segment, with an address of its
    // own and a model name and a client id that begin as formulas do.
    const QByteArray clientId("=cmd|'/c calc'!A1,\"x\"");
    // Besides the leading "=", the client id contains a comma, quotes and an apostrophe, so it
    // also tests the quoting of CSV cells. The profile takes the block as plain register numbers,
    // added one by one.
    QJsonArray clientIdBlock;
    for (quint16 value : textRegisters(clientId, "broker.local")) {
        clientIdBlock.append(value);
    }
    const QJsonObject profile{
        {QStringLiteral("model"), QStringLiteral("=SUM(A1:A9)")},
        {QStringLiteral("blocks"),
         QJsonObject{{QStringLiteral("mqtt3"), clientIdBlock},
                     {QStringLiteral("eth"),
                      QJsonArray{1, 3, 0, kOwnIpHigh, kSharedIpLow, 0x00FF, 0xFFFF, 0x0101, 0xA8C0, 0x0101,
                                 0xA8C0, 0x0808, 0x0808, kOwnIpHigh, kSharedIpLow}}}}};
    const QString profilePath =
        writeFile(settingsDir->filePath(QStringLiteral("profile.json")), QJsonDocument(profile).toJson());
    QVERIFY(!profilePath.isEmpty());
    UdpModules modules;
    QVERIFY2(modules.start(3, 58, kWithEveryInterface), qPrintable(modules.errorText()));
    UdpModules formulaModule;
    QVERIFY2(formulaModule.start(
                 1, 59, kWithEveryInterface + QStringList{QStringLiteral("--profile"), profilePath}, 2),
             qPrintable(formulaModule.errorText()));
    WindowDriver driver;
    openEthernet(driver, 4);
    QVERIFY(driver.hints().filter(QStringLiteral("警告")).isEmpty());

    QTemporaryDir exportDir;
    const QString path = exportDir.filePath(QStringLiteral("sheet.csv"));
    exportSheet(driver, path);
    QCOMPARE(appSettings->value(QStringLiteral("ExportFolder")).toString(), exportDir.path());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("zt-pass"));
    // The sheet puts an apostrophe in front of a text that begins as a formula does. Parsing must
    // take it off again, which the comparison with the original client id further down confirms.
    QVERIFY(bytes.contains("'=cmd"));
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(bytes, &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(sheet.header().mid(0, 3), (QStringList{QStringLiteral("uid"), QStringLiteral("uart.protocol"),
                                                    QStringLiteral("uart.address")}));
    QVERIFY(sheet.header().contains(QStringLiteral("eth.ip")));
    // Secrets have no columns at all, so applying the sheet cannot overwrite a password with an
    // empty cell.
    QVERIFY(!sheet.header().contains(QStringLiteral("mqtt.password")));
    QVERIFY(!sheet.header().contains(QStringLiteral("mqtt.deviceSecret")));
    QCOMPARE(sheet.rows().size(), 4);
    const int clientIdColumn = sheet.header().indexOf(QStringLiteral("mqtt.clientId"));
    QStringList clientIds;
    for (const CsvSheet::Row &row : sheet.rows()) {
        clientIds << row.cells.at(clientIdColumn);
    }
    QVERIFY2(clientIds.contains(QString::fromLatin1(clientId)), qPrintable(clientIds.join(QLatin1Char(' '))));

    // The command line needs the window's port: the window lets go of it.
    driver.button("btnConnDev")->click();
    // The button offers to connect again, the sign that the connection has been given up before
    // the command line starts.
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    // Taken before the run, so that a longer journal afterwards proves the dry run asked the
    // modules and did not merely read the sheet.
    const int journalled = modules.journal().size() + formulaModule.journal().size();
    const CtlRun dryRun =
        CtlRun::run({QStringLiteral("apply"), path, QStringLiteral("--dry-run")}, settingsDir->path());
    QVERIFY2(dryRun.exitCode == 0, qPrintable(dryRun.summary()));
    QVERIFY2(dryRun.err.contains(QLatin1String("dry run: 0 of 4 module(s) would change")),
             qPrintable(dryRun.summary()));
    // The four modules must each be reported as unchanged; the summary line alone would not show
    // which were looked at.
    QCOMPARE(dryRun.out.count(QLatin1String("(nothing changes)")), 4);
    const QList<QJsonObject> journal = modules.journal() + formulaModule.journal();
    QVERIFY(journal.size() > journalled); // the modules were read again
    for (const QString &uid : modules.uids() + formulaModule.uids()) {
        // Looks through the whole journal since the modules started, so neither the window's
        // export nor the dry run may have written anything.
        QCOMPARE(writesOf(journal, uid), QStringList());
    }
}

// A block the module never answered a read of holds the record's initial
// values, not the module's: the sheet leaves its cells empty, so an apply
// keeps what the module has.
void TestWindowFleet::exportedSheetLeavesUnreadBlocksEmpty()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 60,
                           kWithEveryInterface +
                               QStringList{QStringLiteral("--exception-block"), QStringLiteral("mqtt1")}),
             qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver, 1);
    QTemporaryDir exportDir;
    const QString path = exportDir.filePath(QStringLiteral("sheet.csv"));
    exportSheet(driver, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(file.readAll(), &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(sheet.rows().size(), 1);
    const QStringList &cells = sheet.rows().constFirst().cells;
    // Starts at 1 because column 0 is the uid, which is filled in whatever was read.
    for (int column = 1; column < sheet.header().size(); ++column) {
        const QString &path = sheet.header().at(column);
        // Compares two truth values: a cell is empty exactly when its column belongs to mqtt. One
        // refused MQTT block therefore empties all MQTT columns, and a gap in any other block
        // fails too.
        QVERIFY2(cells.at(column).isEmpty() == path.startsWith(QLatin1String("mqtt.")),
                 qPrintable(path + QLatin1Char('=') + cells.at(column)));
    }
    QCOMPARE(cells.at(sheet.header().indexOf(QStringLiteral("eth.ip"))), QStringLiteral("192.168.1.10"));
}

void TestWindowFleet::sharedIpIsNamedAndMarkedAfterEverySearch()
{
    // The profile applies to both modules of the run and replaces the seeded addresses, so the two
    // end up with the same one.
    const QJsonObject profile{
        {QStringLiteral("blocks"),
         QJsonObject{{QStringLiteral("eth"),
                      QJsonArray{1, 3, 0, kSharedIpHigh, kSharedIpLow, 0x00FF, 0xFFFF, 0x0101, 0xA8C0, 0x0101,
                                 0xA8C0, 0x0808, 0x0808, kSharedIpHigh, kSharedIpLow}}}}};
    const QString profilePath =
        writeFile(settingsDir->filePath(QStringLiteral("profile.json")), QJsonDocument(profile).toJson());
    QVERIFY(!profilePath.isEmpty());
    UdpModules modules;
    QVERIFY2(
        modules.start(2, 57, kWithEveryInterface + QStringList{QStringLiteral("--profile"), profilePath}),
        qPrintable(modules.errorText()));
    QStringList uids = modules.uids();
    // The warning names the uids in sorted order, whichever module answered first, so the expected
    // text must sort them too.
    uids.sort();
    const QString warning =
        QStringLiteral("警告：IP地址192.168.001.077被多台设备同时使用：") + uids.join(QStringLiteral(", "));
    WindowDriver driver;
    openEthernet(driver, 2);
    QCOMPARE(driver.hints().filter(QStringLiteral("警告")), QStringList{warning});
    // The warning follows the search's own result line, so it is what stands at the end.
    QCOMPARE(driver.hints().last(), warning);

    const QAbstractItemModel *rows = driver.list()->model();
    for (int row = 0; row < 2; ++row) {
        const QModelIndex ip = rows->index(row, kIpColumn);
        QCOMPARE(ip.data().toString(), QStringLiteral("192.168.001.077"));
        QCOMPARE(ip.data(Qt::BackgroundRole).value<QColor>(), QColor(255, 220, 160));
        QCOMPARE(ip.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("该IP地址与其他设备重复 192.168.001.077"));
        // Only the IP cell is marked; another cell of the same row has no background of its own.
        QVERIFY(!rows->index(row, 2).data(Qt::BackgroundRole).isValid());
    }

    // The next search names the address again.
    driver.button("btnEthSearchDev")->click();
    // Hints are kept from one search to the next, so a second warning makes two, and the last must
    // again be the full text.
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().filter(QStringLiteral("警告")).size(), 2, kWaitMs);
    QCOMPARE(driver.hints().last(), warning);
}

// Supplies main() with the application object that widgets need. The .moc file below has to be
// included here because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindowFleet)
#include "tst_window_fleet.moc"
