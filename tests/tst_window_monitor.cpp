// The window's traffic monitor on real UDP modules: opened from the device
// list's menu or its shortcut, it shows the search and every exchange after
// it, filters by module, pauses, clears and saves as text, CSV and pcapng
// (read back by a real packet reader); a written password never shows.
#include "journalvalues.h"
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "ui/trafficmonitordialog.h"
#include "ui/trafficrowsmodel.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int kWaitMs = 6000;
const int kSeed = 23;
// Eleven characters, longer than the prefixes searched for below, so a password shown or saved
// only in part is still found.
const char kPassword[] = "mon-pw-4711";

TrafficMonitorDialog *monitorOf(const WindowDriver &driver)
{
    // Gives null until the window has created its monitor, which lets a test check that none
    // exists beforehand.
    return driver.window.findChild<TrafficMonitorDialog *>(QStringLiteral("trafficMonitorDialog"));
}

// Every cell the table shows, one text per row.
QStringList shownRows(const QTableView *view)
{
    // Reads the model and not the painted view, so rows scrolled out of sight count too. Joining
    // the cells with tabs lets one text filter search a whole row.
    QStringList rows;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells << model->index(row, column).data().toString();
        }
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}

QStringList secretForms()
{
    // The first eight bytes as text, "mon-pw-4", and as spaced hex, "6D 6F 6E 2D 70 77 2D 34".
    const QByteArray bytes = QByteArray(kPassword).left(8);
    return {QString::fromLatin1(bytes), QString::fromLatin1(bytes.toHex(' ')).toUpper()};
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWindowMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shortcutShouldOpenTheMonitorWithoutBlockingTheWindow();
    void monitorShouldShowEveryExchangeAndNoSecret();
};

void TestWindowMonitor::init()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
}

void TestWindowMonitor::shortcutShouldOpenTheMonitorWithoutBlockingTheWindow()
{
    WindowDriver driver;
    driver.window.show();
    // Window shortcuts react only in the active window, so the key press has to wait for
    // activation.
    QApplication::setActiveWindow(&driver.window);
    QVERIFY(QTest::qWaitForWindowActive(&driver.window));
    QVERIFY(!monitorOf(driver));
    QTest::keyClick(&driver.window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    TrafficMonitorDialog *monitor = monitorOf(driver);
    QVERIFY(monitor && monitor->isVisible());
    QVERIFY(!monitor->isModal());
    QCOMPARE(monitor->windowTitle(), QStringLiteral("通信监视"));
    // The same action is in the device list's menu.
    auto *action = driver.window.findChild<QAction *>(QStringLiteral("actionTrafficMonitor"));
    QVERIFY(action && action->isEnabled());
    QCOMPARE(action->text(), QStringLiteral("通信监视..."));
    monitor->close();
    action->trigger();
    // The same pointer shows that closing only hid the monitor and that the action reopens it
    // without creating a second one.
    QCOMPARE(monitorOf(driver), monitor);
    QVERIFY(monitor->isVisible());
}

void TestWindowMonitor::monitorShouldShowEveryExchangeAndNoSecret()
{
    UdpModules modules;
    QVERIFY2(modules.start(2, kSeed, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
    // Watches from before the window exists, so the check at the end covers the whole run.
    MessageBoxWatcher boxes;
    WindowDriver driver;
    // Opened before the search, so that the search request itself is among the rows.
    driver.window.findChild<QAction *>(QStringLiteral("actionTrafficMonitor"))->trigger();
    TrafficMonitorDialog *monitor = monitorOf(driver);
    QVERIFY(monitor);
    QTableView *view = monitor->table();

    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 2, kWaitMs);
    // The search went out; both modules' answers name it.
    QTRY_VERIFY_WITH_TIMEOUT(shownRows(view).filter(QStringLiteral("answers #")).size() >= 2, kWaitMs);
    // The search is sent to the broadcast address, which no module's own frames would show as a
    // peer.
    QVERIFY(!shownRows(view).filter(QStringLiteral("255.255.255.255:52685")).isEmpty());

    // Remembered now, because this text later serves as the monitor's filter.
    const QString chosen = driver.cell(0, 0);
    driver.clickRow(0);
    driver.find<QCheckBox>("cboEnMqtt")->setChecked(true);
    driver.selectText("cbxMqttType", QStringLiteral("通用"));
    driver.edit("ltxMqttPassword")->setText(QString::fromLatin1(kPassword));
    driver.button("btnWEthMqtt")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("写入MQTT配置成功,重启设备后新配置生效")),
                             kWaitMs);
    QString written;
    // The modules' own journal shows that the password really went out in full. Without this, its
    // absence from the monitor would prove nothing.
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("function")).toInt() == 16 &&
            line.value(QStringLiteral("start")).toInt() == 0xA400) {
            written = textAt(jsonValues(line), 60);
        }
    }
    QCOMPARE(written, QString::fromLatin1(kPassword));
    // Rows reach the table in batches. The write must be visible before the search for secrets, or
    // that search could pass merely because the row had not arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!shownRows(view).filter(QStringLiteral("start 0xA400 count 120")).isEmpty(),
                             kWaitMs);
    // Ignoring case also catches hex written in small letters.
    for (const QString &secret : secretForms()) {
        QVERIFY2(shownRows(view).filter(secret, Qt::CaseInsensitive).isEmpty(), qPrintable(secret));
    }

    // Filtered by the chosen module: its own frames only, fewer than all.
    const int all = view->model()->rowCount();
    // The rows are read right after this without waiting, so the filter has to take effect as soon
    // as the text changes.
    monitor->findChild<QLineEdit *>(QStringLiteral("ltxTrafficFilter"))->setText(chosen);
    const QStringList mine = shownRows(view);
    QVERIFY(!mine.isEmpty() && mine.size() < all);
    // Equal sizes mean that every row left names the chosen module.
    QCOMPARE(mine.filter(chosen, Qt::CaseInsensitive).size(), mine.size());

    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("monitor.pcapng"));
    const QString csv = folder.filePath(QStringLiteral("monitor.csv"));
    // Both files are saved while the filter is set, so they must hold only the filtered rows. The
    // same call writes both, and only the file suffix differs.
    QVERIFY(monitor->saveTo(capture));
    QVERIFY(monitor->saveTo(csv));
    const QStringList csvLines =
        QString::fromUtf8(fileBytes(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One line per row plus the header line.
    QCOMPARE(csvLines.size(), mine.size() + 1);
    QVERIFY(csvLines.at(0).startsWith(QLatin1String("time_ms,")));
    QProcess reader;
    // If the program is not found the process does not start, waitForFinished returns false and
    // the test fails.
    reader.start(QStandardPaths::findExecutable(QStringLiteral("tshark")),
                 {"-r", capture, "-T", "fields", "-e", "udp.srcport"});
    QVERIFY2(reader.waitForFinished(60000) && reader.exitCode() == 0,
             reader.readAllStandardError().constData());
    // The reader prints one source port per UDP packet, so the number of lines is the number of
    // saved frames.
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(),
             mine.size());
    // Six bytes, "mon-pw", are enough here, a shorter prefix than the one searched for in the
    // table.
    for (const QString &path : {capture, csv}) {
        QVERIFY2(!fileBytes(path).contains(QByteArray(kPassword).left(6)), qPrintable(path));
    }
    monitor->findChild<QLineEdit *>(QStringLiteral("ltxTrafficFilter"))->clear();
    // Filtering only hid rows: with the field empty the earlier count is back.
    QCOMPARE(view->model()->rowCount(), all);

    // Paused, a read adds nothing; cleared, nothing is left.
    monitor->findChild<QPushButton *>(QStringLiteral("btnTrafficPause"))->setChecked(true);
    QTest::qWait(2 * TrafficMonitorDialog::kBatchIntervalMs); // what came before the pause
    const int shown = view->model()->rowCount();
    // The modules' journal is the independent witness: it must grow during the pause, or an
    // unchanged table would only mean that nothing was sent.
    const int before = modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size();
    driver.button("btnEthSearchDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size() > before,
                             kWaitMs);
    // Absence cannot be polled for, so two batch intervals are waited out to give a wrongly
    // recorded row time to appear.
    QTest::qWait(2 * TrafficMonitorDialog::kBatchIntervalMs);
    QCOMPARE(view->model()->rowCount(), shown);
    monitor->findChild<QPushButton *>(QStringLiteral("btnTrafficClear"))->click();
    QCOMPARE(view->model()->rowCount(), 0);
    QVERIFY(boxes.boxes().isEmpty());
}

QTEST_MAIN(TestWindowMonitor)
#include "tst_window_monitor.moc"
