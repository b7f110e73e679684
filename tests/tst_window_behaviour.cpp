/*
 * Tests the address converters directly and the rest through a window that WindowDriver builds
 * inside each test, reaching widgets by object name and comparing their texts, visibility and the
 * message boxes raised. The tests share the global appSettings, which points to an INI file in a
 * temporary folder from before the first test until after the last. The language tests depend on
 * it and on the translator installed when a window is built, so both have to be in place before
 * the driver is created.
 */
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "prj/document/ipv4text.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

// What the window does without a module: address texts, visibility rules,
// guards against acting without a connection, and the language toggle.
class TestWindowBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addressesBecomeDottedText_data();
    void addressesBecomeDottedText();
    void dottedTextBecomesAddress_data();
    void dottedTextBecomesAddress();
    void macBecomesColonText();
    void heldAddressCanBeEdited();
    void actionsNeedAnOpenInterface_data();
    void actionsNeedAnOpenInterface();
    void dhcpHidesTheAddressRows();
    void autoSendRowsFollowTheirSwitch();
    void mqttChoicesPickPageAndInterval();
    void defaultsFillTheFormOnly();
    void languageToggleStoresTheOtherLanguage();
    void languageThatCannotBeStoredIsReported();

private:
    // The folder and its contents are deleted with the test object, which outlives
    // cleanupTestCase().
    QTemporaryDir settingsDir;
};

void TestWindowBehaviour::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    // The language button stores its choice through this global, so it must point into the
    // temporary folder before a window exists.
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir.path());
}

void TestWindowBehaviour::cleanupTestCase()
{
    // Destroying a QSettings writes out its pending changes, so this has to happen while the
    // folder still exists.
    delete appSettings;
    appSettings = nullptr;
}

void TestWindowBehaviour::addressesBecomeDottedText_data()
{
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<QString>("text");
    // The first part of the address sits in the lowest byte: C0 is 192, A8 is 168, 01 is 1 and 1E
    // is 30. Each part is padded to three digits.
    QTest::newRow("lan") << 0x1E01A8C0u << "192.168.001.030";
    // This value reads the same in both byte orders, so it checks the padding; the row above
    // checks the order.
    QTest::newRow("ten") << 0x0A00000Au << "010.000.000.010";
    QTest::newRow("zero") << 0u << "000.000.000.000";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255";
}

void TestWindowBehaviour::addressesBecomeDottedText()
{
    QFETCH(quint32, ip);
    QFETCH(QString, text);
    QCOMPARE(ConfDevUI::ipToString(ip), text);
}

void TestWindowBehaviour::dottedTextBecomesAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<bool>("ok");
    // Leading zeros don't mean octal: "030" is 30, not 24.
    QTest::newRow("padded") << "192.168.001.030" << 0x1E01A8C0u << true;
    QTest::newRow("plain") << "10.0.0.10" << 0x0A00000Au << true;
    // Four parts are present but the last has no digits, as in a half-typed field.
    QTest::newRow("empty last part") << "192.168.1." << 0u << false;
    QTest::newRow("three parts") << "192.168.1" << 0u << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << 0u << false;
    QTest::newRow("letters") << "a.2.3.4" << 0u << false;
    // A part that is too large is refused rather than wrapped; cut to eight bits, 300 would become
    // 44.
    QTest::newRow("part above 255") << "300.1.1.1" << 0u << false;
    QTest::newRow("empty") << "" << 0u << false;
    // This is the text an emptied address field returns, because the dots of its input mask
    // remain.
    QTest::newRow("mask only") << "..." << 0u << false;
}

void TestWindowBehaviour::dottedTextBecomesAddress()
{
    QFETCH(QString, text);
    QFETCH(quint32, ip);
    QFETCH(bool, ok);
    // Must still be 0 after a refused text, so no partly converted address may be left here.
    quint32 converted = 0;
    QCOMPARE(ipv4FromText(text, &converted), ok);
    QCOMPARE(converted, ip);
}

void TestWindowBehaviour::macBecomesColonText()
{
    // Unlike the IPv4 value, the MAC has its first byte in the highest position.
    QCOMPARE(ConfDevUI::macToString(Q_UINT64_C(0xAABBCCDDEEFF)), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    // Only the lower 48 bits are shown; the 0x1234 above them is dropped.
    QCOMPARE(ConfDevUI::macToString(Q_UINT64_C(0x1234001122334455)), QStringLiteral("00:11:22:33:44:55"));
}

// A field that holds an address, as after a module was shown, is edited the
// way any field is: a digit taken back, everything selected and retyped.
void TestWindowBehaviour::heldAddressCanBeEdited()
{
    WindowDriver driver;
    QLineEdit *address = driver.edit("ltxIpAddr");
    address->setText(QStringLiteral("192.168.001.010"));
    address->setFocus();
    // Moves the cursor behind the last digit without selecting, so that Backspace removes one
    // digit and not the whole text.
    address->end(false);
    QTest::keyClick(address, Qt::Key_Backspace);
    QCOMPARE(address->text(), QStringLiteral("192.168.001.01"));
    QTest::keyClicks(address, QStringLiteral("9"));
    QCOMPARE(address->text(), QStringLiteral("192.168.001.019"));
    address->selectAll();
    QTest::keyClick(address, Qt::Key_Delete);
    QCOMPARE(address->text(), QStringLiteral("..."));
    // The typed dots have to move on to the next part, since the parts are shorter than the three
    // places each has.
    QTest::keyClicks(address, QStringLiteral("10.0.0.1"));
    QCOMPARE(address->text(), QStringLiteral("10.0.0.1"));
    QVERIFY(address->hasAcceptableInput());
    quint32 ip = 0;
    QVERIFY(ipv4FromText(address->text(), &ip));
    // Here 10 is in the lowest byte and the final 1 in the highest.
    QCOMPARE(ip, 0x0100000Au);
}

void TestWindowBehaviour::actionsNeedAnOpenInterface_data()
{
    QTest::addColumn<QString>("buttonName");
    // Each button gets its own row and therefore a new window, so a failure names the button and
    // leaves the others tested.
    for (const char *name : {"btnWUartConf", "btnWEthConf", "btnWEthMqtt", "btnWCanConf", "btnResetDev",
                             "btntReadConf", "btnEthSearchDev"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestWindowBehaviour::actionsNeedAnOpenInterface()
{
    QFETCH(QString, buttonName);
    // Created before the window and so destroyed after it, the watcher covers the window's whole
    // life.
    MessageBoxWatcher boxes;
    WindowDriver driver;
    driver.button(buttonName.toLatin1().constData())->click();
    // The list must match exactly: one box, so the handler stops at the missing connection and
    // raises no second complaint.
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("请先选择使用的接口并连接设备"));
}

void TestWindowBehaviour::dhcpHidesTheAddressRows()
{
    WindowDriver driver;
    const QStringList names = {"labIpAddr", "ltxIpAddr", "labMask",  "ltxtMask", "labGetway",
                               "ltxGetway", "labDns1",   "ltxtDns1", "labDns2",  "ltxtDns2"};
    auto *dhcp = driver.find<QCheckBox>("cboEthDhcp");
    // Checking first also guarantees that the later unchecking is a real change; setChecked()
    // emits no signal when the state stays the same.
    dhcp->setChecked(true);
    for (const QString &name : names) {
        QVERIFY2(!driver.window.findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    }
    // Back to a fixed address: all ten rows show, the DNS rows hidden at start included.
    dhcp->setChecked(false);
    // isVisible() is also false when a parent is hidden. Seeing the same rows appear here shows
    // that the loop above didn't pass merely because their page was out of sight.
    for (const QString &name : names) {
        QVERIFY2(driver.window.findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    }
}

void TestWindowBehaviour::autoSendRowsFollowTheirSwitch()
{
    WindowDriver driver;
    QWidget *autoSwitch = driver.find<QWidget>("cbxUartAsciiAutoSendSw");
    QWidget *interval = driver.find<QWidget>("sbxUartAsciiAutoSend");
    QWidget *intervalLabel = driver.find<QWidget>("label_asciiAutoSendSpaceMs");
    // With MODBUS-RTU chosen the switch stays hidden, but the interval follows it.
    driver.selectText("cbxUartAsciiAutoSendSw", QStringLiteral("自动发送"));
    // Making a choice in the switch must not reveal the switch itself.
    QVERIFY(!autoSwitch->isVisible());
    QVERIFY(interval->isVisible());
    QVERIFY(intervalLabel->isVisible());
    driver.selectText("cbxUartAsciiAutoSendSw", QStringLiteral("不自动发送"));
    QVERIFY(!interval->isVisible());
    QVERIFY(!intervalLabel->isVisible());
}

void TestWindowBehaviour::mqttChoicesPickPageAndInterval()
{
    MessageBoxWatcher boxes;
    WindowDriver driver;
    auto *pages = driver.find<QStackedWidget>("stackedWidget_mqtt");
    // Choosing the other type first makes the return to page 0 below a real change of page.
    driver.selectText("cbxMqttType", QStringLiteral("阿里云"));
    QCOMPARE(pages->currentIndex(), 1);
    driver.selectText("cbxMqttType", QStringLiteral("通用"));
    QCOMPARE(pages->currentIndex(), 0);

    auto *label = driver.find<QLabel>("labMinOrAutoSpacePub");
    QWidget *interval = driver.find<QWidget>("dsbMinOrAutoSpaceSendSec");
    // Shown by hand because no module has been displayed to reveal this group. Inside a hidden
    // group the two checks for hidden widgets would pass for the wrong reason and the one for a
    // visible interval would fail.
    driver.find<QWidget>("grbMqtt")->show();
    driver.selectText("cbxMqttSubType", QStringLiteral("询问时发送"));
    QVERIFY(!label->isVisible());
    QVERIFY(!interval->isVisible());
    // The same spin box serves two modes, and the label tells which meaning applies: the smallest
    // gap between sends here, the fixed period in the mode below.
    driver.selectText("cbxMqttSubType", QStringLiteral("数据变动时发送"));
    QCOMPARE(label->text(), QStringLiteral("最小发送间隔时间（s）"));
    QVERIFY(interval->isVisible());
    driver.selectText("cbxMqttSubType", QStringLiteral("定时发送"));
    QCOMPARE(label->text(), QStringLiteral("定时发送间隔时间（s）"));

    // A type no item has: the notice, once the change's handler
    // has returned (a display runs inside a port's handler).
    driver.combo("cbxMqttType")->setCurrentIndex(-1);
    QVERIFY(boxes.titles().isEmpty());
    // QTRY_COMPARE runs the event loop, which lets the postponed box open; the plain check before
    // it shows that none opened during the call.
    QTRY_COMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("未定义类型"));
}

void TestWindowBehaviour::defaultsFillTheFormOnly()
{
    WindowDriver driver;
    // Values other than the defaults are set first, so 115200 turning into 9600 and 10K into 500K
    // proves that the button did something.
    driver.selectText("cbxUartBaud", QStringLiteral("115200"));
    driver.selectText("cbxCanBaud", QStringLiteral("10K"));
    // The defaults don't cover the MQTT fields, so this text has to survive the click.
    driver.edit("ltxMqttServerAddr")->setText(QStringLiteral("keep.me"));
    driver.button("btnLoadDefConf")->click();
    QCOMPARE(driver.combo("cbxUartProtocol")->currentText(), QStringLiteral("MODBUS-RTU"));
    QCOMPARE(driver.combo("cbxUartBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(driver.combo("cbxUartStopBits")->currentText(), QStringLiteral("1"));
    QCOMPARE(driver.combo("cbxUartParity")->currentText(), QStringLiteral("无校验"));
    QCOMPARE(driver.combo("cbxUartAsciiAutoSendSw")->currentText(), QStringLiteral("不自动发送"));
    QCOMPARE(driver.edit("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
    QCOMPARE(driver.edit("ltxtMask")->text(), QStringLiteral("255.255.255.000"));
    QCOMPARE(driver.edit("ltxGetway")->text(), QStringLiteral("192.168.001.001"));
    QCOMPARE(driver.edit("ltxtDns1")->text(), QStringLiteral("192.168.001.001"));
    QCOMPARE(driver.edit("ltxtDns2")->text(), QStringLiteral("114.114.114.114"));
    QCOMPARE(driver.combo("cbxCanBaud")->currentText(), QStringLiteral("500K"));
    QCOMPARE(driver.edit("ltxMqttServerAddr")->text(), QStringLiteral("keep.me"));
    // Filling the form must not invent a module in the list.
    QCOMPARE(driver.rows(), 0);
}

void TestWindowBehaviour::languageToggleStoresTheOtherLanguage()
{
    MessageBoxWatcher boxes;
    {
        // The inner scope destroys this window before the translator is installed, so the next one
        // is built in English from the start.
        WindowDriver driver;
        const QString title = driver.window.windowTitle();
        // The button names the language it switches to, not the current one.
        QCOMPARE(driver.button("btnLanguage")->text(), QStringLiteral("English"));
        driver.button("btnLanguage")->click();
        QCOMPARE(QSettings(appSettings->fileName(), QSettings::IniFormat)
                     .value(QStringLiteral("Language"))
                     .toString(),
                 QStringLiteral("EN"));
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("English")});
        QCOMPARE(boxes.boxes().first().text,
                 QStringLiteral("语言设置成英文，重启软件后新设置生效。\nThe language is set to English. "
                                "Restart the application to use the new setting."));
        // The running window keeps its language.
        QCOMPARE(driver.window.windowTitle(), title);
        QCOMPARE(driver.button("btnLanguage")->text(), QStringLiteral("English"));
    }
    // Drops the first box so that the exact comparison below sees just the second.
    boxes.clear();
    QTranslator english;
    QVERIFY(english.load(TestSupport::builtProgram(QStringLiteral("ioSetupWizard7_en_GB.qm"))));
    // The translator stands in for a restart: with it in place, a new window comes up in English
    // and offers Chinese.
    QCoreApplication::installTranslator(&english);
    {
        WindowDriver driver;
        QCOMPARE(driver.button("btnLanguage")->text(), QStringLiteral("中文"));
        driver.button("btnLanguage")->click();
        QCOMPARE(QSettings(appSettings->fileName(), QSettings::IniFormat)
                     .value(QStringLiteral("Language"))
                     .toString(),
                 QStringLiteral("ZH"));
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("中文")});
    }
    QCoreApplication::removeTranslator(&english);
}

// Tests run as root, who may write into a read-only folder; what fails for
// root too is a settings file whose folder is a plain file. Once the folder
// is there, the next toggle stores the language and says so.
void TestWindowBehaviour::languageThatCannotBeStoredIsReported()
{
    // A plain file takes the name the settings folder would need, so App.ini can't be created
    // beneath it.
    const QString blocker = settingsDir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString settingsFile = blocker + QStringLiteral("/App.ini");
    QSettings unwritable(settingsFile, QSettings::IniFormat);
    // Keeps the shared pointer by value and puts it back even when a failed check returns early.
    // Declared after the local settings but before the window, it runs once the window is gone and
    // while those settings still exist, so the global isn't left dangling.
    const auto restore = qScopeGuard([kept = appSettings] { appSettings = kept; });
    appSettings = &unwritable;

    MessageBoxWatcher boxes;
    WindowDriver driver;
    driver.button("btnLanguage")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    // The notice gives the full path of the file, so the user knows what to make writable.
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("语言设置未能保存到%1，请确认该文件可以写入").arg(settingsFile));
    QVERIFY(!QFileInfo::exists(settingsFile));

    boxes.clear();
    // The file has to go first, because a folder can't be created under a name already taken.
    QVERIFY(QFile::remove(blocker));
    QVERIFY(QDir().mkdir(blocker));
    // The same window and settings object are used again, so recovery needs no restart. The result
    // is EN, not ZH: the failed attempt didn't count as a switch.
    driver.button("btnLanguage")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("English")});
    QCOMPARE(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("Language")).toString(),
             QStringLiteral("EN"));
}

// Unlike a guiless main, this one creates the application object that widgets need before a window
// can be built.
QTEST_MAIN(TestWindowBehaviour)
#include "tst_window_behaviour.moc"
