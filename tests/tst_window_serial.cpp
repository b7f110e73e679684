#include "messageboxwatcher.h"
#include "modsimrun.h"
#include "testsupport.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "prj/session/modeswitchcommand.h"
#include "prj/session/serialopening.h"
#include "ui/scombobox.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

namespace {

const int kWaitMs = 8000;

// The register writes the module received, as "start:values" in hex, whether
// they came as "write single register" (6) or "write multiple registers" (16):
// a module that only knows 16 shows a 6 here too.
QStringList writesReceived(const ModsimRun &module)
{
    QStringList writes;
    for (const QJsonObject &line : module.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"))) {
        const int function = line.value(QStringLiteral("function")).toInt();
        if (function != 6 && function != 16) {
            continue;
        }
        QStringList values;
        for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
            values << QString::number(value.toInt(), 16);
        }
        writes << QString::number(line.value(QStringLiteral("start")).toInt(), 16) + QLatin1Char(':') +
                      values.join(QLatin1Char(','));
    }
    return writes;
}

} // namespace

// The serial side of the window against a simulated module on a
// pseudo-terminal, started in its ASCII protocol as a module comes from the
// factory.
class TestWindowSerial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void switchesReadsAndShowsTheModule();
    void portThatCannotOpenIsReported();
    void silentModuleShowsTheCheckList();
    void writesCarryTheFormAndACommit();
    void codesTravelWhateverTheLabels();
    void malformedAddressStopsTheWrite_data();
    void malformedAddressStopsTheWrite();
    void valueOutOfRangeStopsTheWrite();
    void restartClosesTheInterface();
    void pulledCableTakesTheWindowBack();
    void unknownMqttCodesNeedAChoice_data();
    void unknownMqttCodesNeedAChoice();
    void valuesTheBoxesLackAreNeverReplaced();
    void connectKeepsTheWindowResponsive();
    void closingTheWindowDuringTheConnectIsSafe();

private:
    // Connects to the module; true once its last block is shown.
    bool connectModule(WindowDriver &driver);
    // Writes the serial group and waits for its commit: the journal then
    // holds every write the window sent before, which must be none.
    void expectNothingButASerialWrite(WindowDriver &driver);
    // A modsim profile in the test's folder.
    QString writeProfile(const QJsonObject &profile);

    QTemporaryDir settingsDir;
    TestSupport::PtyPair *line = nullptr;
    ModsimRun *module = nullptr;
};

void TestWindowSerial::initTestCase()
{
    // The window binds the UDP port as soon as it exists.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir.path());
}

void TestWindowSerial::cleanupTestCase()
{
    SComboBox::setPortNameProvider({});
    delete appSettings;
    appSettings = nullptr;
}

void TestWindowSerial::init()
{
    line = new TestSupport::PtyPair;
    QVERIFY(line->isReady());
    module = new ModsimRun;
    const QString toolEnd = line->first();
    SComboBox::setPortNameProvider([toolEnd] { return QStringList{toolEnd}; });
}

void TestWindowSerial::cleanup()
{
    delete module;
    module = nullptr;
    delete line;
    line = nullptr;
}

bool TestWindowSerial::connectModule(WindowDriver &driver)
{
    driver.chooseSerial(line->first(), 1);
    driver.button("btnConnDev")->click();
    // Notices of the display may follow the hint of the last block.
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired() && !driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息"))) {
        QTest::qWait(20);
    }
    return driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息"));
}

QString TestWindowSerial::writeProfile(const QJsonObject &profile)
{
    const QString path = settingsDir.filePath(QStringLiteral("profile.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(profile).toJson()) < 0) {
        return QString();
    }
    return path;
}

void TestWindowSerial::expectNothingButASerialWrite(WindowDriver &driver)
{
    driver.button("btnWUartConf")->click();
    QTRY_COMPARE_WITH_TIMEOUT(writesReceived(*module).size(), 2, kWaitMs);
    const QStringList writes = writesReceived(*module);
    QVERIFY2(writes.first().startsWith(QStringLiteral("515:")), qPrintable(writes.join(QLatin1Char(' '))));
    QCOMPARE(writes.last(), QStringLiteral("51f:5a51"));
    // Its hint once the block is read back.
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().filter(QStringLiteral("成功")),
                              QStringList{QStringLiteral("写入串口配置成功,重启设备后新配置生效")}, kWaitMs);
}

void TestWindowSerial::switchesReadsAndShowsTheModule()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81")}),
             qPrintable(module->output()));
    WindowDriver driver;
    driver.chooseSerial(line->first(), 1);
    QCOMPARE(driver.button("btnSelectCommPort")->text(),
             QStringLiteral("已选择接口 ") + line->first() + QStringLiteral(" 地址1"));
    QVERIFY(connectModule(driver));

    QCOMPARE(
        driver.hints(),
        (QStringList{QStringLiteral("使用串口%1配置").arg(line->first()), QString(),
                     QStringLiteral("已连接设备"), QStringLiteral("获取到设备串口配置信息"),
                     QStringLiteral("获取到设备网口配置信息"), QStringLiteral("获取到设备MQTT配置信息")}));
    QCOMPARE(module->journalWhere(QStringLiteral("event"), QStringLiteral("mode-switch")).size(), 1);
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("断开连接"));
    QVERIFY(!driver.button("btnSelectCommPort")->isEnabled());
    QVERIFY(driver.button("btntReadConf")->isVisible());
    QVERIFY(!driver.button("btnEthSearchDev")->isVisible());

    const QJsonObject identity =
        ModsimRun::listModules({QStringLiteral("--interface-mask"), QStringLiteral("0x81")}).value(0);
    QCOMPARE(driver.rows(), 1);
    QCOMPARE(driver.selectedRow(), 0);
    QCOMPARE(driver.cell(0, 0), identity.value(QStringLiteral("uid")).toString());
    QCOMPARE(driver.cell(0, 2), identity.value(QStringLiteral("model")).toString());
    QCOMPARE(driver.cell(0, 3), QStringLiteral("1"));
    QCOMPARE(driver.cell(0, 4), identity.value(QStringLiteral("mac")).toString());
    QCOMPARE(driver.cell(0, 5), QStringLiteral("192.168.001.010"));
    QCOMPARE(driver.edit("ltxIpAddr")->text(), QStringLiteral("192.168.001.010"));
    QCOMPARE(driver.combo("cbxUartBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(driver.edit("ltxMqttUserName")->text(), QStringLiteral("zt-user"));

    // Read again: the same module, read in full once more.
    driver.button("btntReadConf")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().count(QStringLiteral("获取到设备MQTT配置信息")), 2, kWaitMs);
    QCOMPARE(driver.rows(), 1);
}

void TestWindowSerial::portThatCannotOpenIsReported()
{
    const QString missing = settingsDir.filePath(QStringLiteral("no-such-port"));
    SComboBox::setPortNameProvider([missing] { return QStringList{missing}; });
    MessageBoxWatcher boxes;
    WindowDriver driver;
    driver.chooseSerial(missing, 1);
    driver.button("btnConnDev")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("打开串口失败")});
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("打开串口%1失败，串口可能已被占用!").arg(missing));
    QCOMPARE(driver.hints().last(), QStringLiteral("打开串口%1失败").arg(missing));
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(driver.button("btntReadConf")->isVisible());
    QVERIFY(driver.button("btnSelectCommPort")->isEnabled());

    // The serial interface counts as chosen, but there is no module to write to.
    boxes.clear();
    driver.button("btnWUartConf")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("当前设备信息为空"));
}

void TestWindowSerial::silentModuleShowsTheCheckList()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--start-in"),
                            QStringLiteral("modbus"), QStringLiteral("--silent")}),
             qPrintable(module->output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    driver.chooseSerial(line->first(), 1);
    driver.button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles(), QStringList{QStringLiteral("错误")}, kWaitMs);
    QVERIFY(boxes.boxes().first().text.startsWith(
        QStringLiteral("串口通信错误,请检查以下项目。\n\n 1: 确认串口号是否正确。")));
    QCOMPARE(driver.hints().last(), QStringLiteral("通信失败"));
    QCOMPARE(driver.rows(), 0);
}

void TestWindowSerial::writesCarryTheFormAndACommit()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81")}),
             qPrintable(module->output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    QVERIFY(connectModule(driver));

    // The form as an engineer sets it: two stop bits go out as the switch 1.
    driver.selectText("cbxUartProtocol", QStringLiteral("MODBUS-RTU"));
    driver.selectText("cbxUartBaud", QStringLiteral("9600"));
    driver.selectText("cbxUartStopBits", QStringLiteral("2"));
    driver.selectText("cbxUartParity", QStringLiteral("偶校验"));
    driver.find<QSpinBox>("sbxUartSetDevAddr")->setValue(3);
    driver.selectText("cbxUartAsciiAutoSendSw", QStringLiteral("自动发送"));
    driver.find<QSpinBox>("sbxUartAsciiAutoSend")->setValue(500);
    driver.button("btnWUartConf")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("写入串口配置成功,重启设备后新配置生效"),
                              kWaitMs);

    driver.button("btnLoadDefConf")->click();
    driver.button("btnWUartConf")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().count(QStringLiteral("写入串口配置成功,重启设备后新配置生效")),
                              2, kWaitMs);

    // A half-typed address is refused: nothing goes out.
    driver.edit("ltxIpAddr")->setText(QStringLiteral("192.168.1."));
    driver.button("btnWEthConf")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("网络配置")});
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("IP地址格式错误"));

    // Completed, it goes out with the defaults' mask and gateway and the DNS
    // rows, hidden, as the defaults filled them; DHCP off, protocol code 6.
    QVERIFY(!driver.edit("ltxtDns1")->isVisible());
    driver.edit("ltxIpAddr")->setText(QStringLiteral("192.168.1.50"));
    driver.button("btnWEthConf")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("写入网口配置成功,重启设备后新配置生效"),
                              kWaitMs);
    QCOMPARE(driver.hints().count(QStringLiteral("写入网口配置成功,重启设备后新配置生效")), 1);

    // Each write is followed by a commit, which the module may receive after
    // the window has reported the write.
    const QString ethWrite = QStringLiteral("a100:1,3,0,3201,a8c0,ff,ffff,101,a8c0,101,a8c0,7272,7272") +
                             QStringLiteral(",0").repeated(14);
    QTRY_COMPARE_WITH_TIMEOUT(
        writesReceived(*module),
        (QStringList{QStringLiteral("515:1,1,3,2,2,60,1,1f4,0,0"), QStringLiteral("51f:5a51"),
                     QStringLiteral("515:1,1,1,1,0,60,0,1f4,0,0"), QStringLiteral("51f:5a51"), ethWrite,
                     QStringLiteral("51f:5a51")}),
        kWaitMs);
    // The list follows the new serial address at once.
    QCOMPARE(driver.cell(0, 3), QStringLiteral("1"));
}

// A box's label is only what the window shows: another catalogue's labels
// change neither what the form reacts to nor the codes written.
void TestWindowSerial::codesTravelWhateverTheLabels()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81")}),
             qPrintable(module->output()));
    WindowDriver driver;
    QVERIFY(connectModule(driver));
    for (const char *name :
         {"cbxUartProtocol", "cbxUartStopBits", "cbxUartParity", "cbxUartAsciiAutoSendSw"}) {
        QComboBox *box = driver.combo(name);
        for (int index = 0; index < box->count(); ++index) {
            box->setItemText(index, QStringLiteral("label %1").arg(index));
        }
    }
    driver.selectText("cbxUartProtocol", QStringLiteral("label 0"));
    driver.selectText("cbxUartBaud", QStringLiteral("9600"));
    driver.selectText("cbxUartStopBits", QStringLiteral("label 1"));
    driver.selectText("cbxUartParity", QStringLiteral("label 2"));
    driver.find<QSpinBox>("sbxUartSetDevAddr")->setValue(3);
    driver.selectText("cbxUartAsciiAutoSendSw", QStringLiteral("label 1"));
    driver.find<QSpinBox>("sbxUartAsciiAutoSend")->setValue(500);
    // Modbus RTU has no automatic sending to set.
    QVERIFY(!driver.combo("cbxUartAsciiAutoSendSw")->isVisible());
    driver.button("btnWUartConf")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("写入串口配置成功,重启设备后新配置生效"),
                              kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        writesReceived(*module),
        (QStringList{QStringLiteral("515:1,1,3,2,2,60,1,1f4,0,0"), QStringLiteral("51f:5a51")}), kWaitMs);
}

// Whichever address field is malformed, the write stops at its notice. The
// DNS rows are hidden until a module with DHCP on has been shown; here they
// are shown the same way, through the DHCP box.
void TestWindowSerial::malformedAddressStopsTheWrite_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notice");
    const QString missingPart = QStringLiteral("10.0..1");
    QTest::newRow("address") << "ltxIpAddr" << missingPart << "IP地址格式错误";
    QTest::newRow("mask") << "ltxtMask" << missingPart << "子网掩码格式错误";
    QTest::newRow("gateway") << "ltxGetway" << missingPart << "网关格式错误";
    QTest::newRow("dns1") << "ltxtDns1" << missingPart << "DNS1格式错误";
    QTest::newRow("dns2") << "ltxtDns2" << missingPart << "DNS2格式错误";
    // Put there by a program, not typed: the field's own validator stops typing at 255.
    QTest::newRow("address part above 255") << "ltxIpAddr"
                                            << "300.1.1.1"
                                            << "IP地址格式错误";
    QTest::newRow("gateway part above 255") << "ltxGetway"
                                            << "192.168.1.256"
                                            << "网关格式错误";
}

void TestWindowSerial::malformedAddressStopsTheWrite()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81")}),
             qPrintable(module->output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    QVERIFY(connectModule(driver));
    auto *dhcp = driver.find<QCheckBox>("cboEthDhcp");
    dhcp->setChecked(true);
    dhcp->setChecked(false);
    QLineEdit *edit = driver.edit(field.toLatin1().constData());
    QVERIFY(edit->isVisible());
    edit->setText(typed);
    driver.button("btnWEthConf")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("网络配置")});
    QCOMPARE(boxes.boxes().first().text, notice);

    // The port sends in order: once the serial write that follows is through,
    // a refused write would have been too.
    expectNothingButASerialWrite(driver);
}

// The interval register holds 16 bits: a longer interval the box lets
// through is refused, not written cut short.
void TestWindowSerial::valueOutOfRangeStopsTheWrite()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81")}),
             qPrintable(module->output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    QVERIFY(connectModule(driver));
    auto *interval = driver.find<QSpinBox>("sbxUartAsciiAutoSend");
    interval->setValue(70000);
    driver.button("btnWUartConf")->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("“自动发送间隔时间（ms）”的值70000超出范围（0-65535），未写入"));

    interval->setValue(500);
    expectNothingButASerialWrite(driver);
}

void TestWindowSerial::restartClosesTheInterface()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81")}),
             qPrintable(module->output()));
    WindowDriver driver;
    QVERIFY(connectModule(driver));
    driver.button("btnResetDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("设备即将重启，请稍后重新连接"), kWaitMs);
    const QStringList hints = driver.hints();
    QCOMPARE(hints.at(hints.size() - 2), QStringLiteral("关闭配置接口"));
    QCOMPARE(driver.rows(), 0);
    QCOMPARE(writesReceived(*module), QStringList{QStringLiteral("51f:5aa2")});
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(!driver.button("btntReadConf")->isVisible());
}

// The cable is pulled while a write is on its way: the window says so and is
// back where it was before connecting, and the module connected next on
// another line receives nothing that was meant for the first.
void TestWindowSerial::pulledCableTakesTheWindowBack()
{
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81"), QStringLiteral("--strict")}),
             qPrintable(module->output()));
    TestSupport::PtyPair otherLine;
    QVERIFY(otherLine.isReady());
    const QStringList ports = {line->first(), otherLine.first()};
    SComboBox::setPortNameProvider([ports] { return ports; });
    MessageBoxWatcher boxes;
    WindowDriver driver;
    QVERIFY(connectModule(driver));

    driver.button("btnWUartConf")->click();
    line->close();
    const QString lost = QStringLiteral("串口连接已断开，请检查串口线和设备后重新连接");
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(lost), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes().isEmpty(), kWaitMs);
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(driver.button("btnSelectCommPort")->isEnabled());
    QVERIFY(!driver.button("btntReadConf")->isVisible());
    QCOMPARE(driver.rows(), 0);
    QVERIFY(driver.hints().filter(QStringLiteral("成功")).isEmpty());

    // Nothing is connected any more, and the window says so.
    boxes.clear();
    driver.button("btnWUartConf")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("请先选择使用的接口并连接设备"));

    ModsimRun otherModule;
    QVERIFY2(
        otherModule.start({QStringLiteral("--serial"), otherLine.second(), QStringLiteral("--interface-mask"),
                           QStringLiteral("0x81"), QStringLiteral("--strict")}),
        qPrintable(otherModule.output()));
    driver.chooseSerial(otherLine.first(), 1);
    driver.button("btnConnDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().count(QStringLiteral("获取到设备MQTT配置信息")) == 2, kWaitMs);
    QCOMPARE(writesReceived(otherModule), QStringList());
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("断开连接"));
}

// A module with an MQTT publish mode or server type the window has no item
// for: the box stays blank, and a write is refused, naming what to choose,
// until the user has chosen; then the choice goes out.
void TestWindowSerial::unknownMqttCodesNeedAChoice_data()
{
    QTest::addColumn<int>("modeAndType"); // register 2 of 0xA300: mode in the high byte
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("request");
    QTest::newRow("publish mode 9") << 0x0900 << -1 << 0 << "请选择MQTT发送方式";
    QTest::newRow("server type 7") << 0x0007 << 0 << -1 << "请选择MQTT服务器类型";
    QTest::newRow("both unknown") << 0x0907 << -1 << -1 << "请选择MQTT发送方式\n请选择MQTT服务器类型";
}

void TestWindowSerial::unknownMqttCodesNeedAChoice()
{
    QFETCH(int, modeAndType);
    QFETCH(int, modeIndex);
    QFETCH(int, typeIndex);
    QFETCH(QString, request);
    const QString profile = writeProfile(QJsonObject{
        {QStringLiteral("blocks"),
         QJsonObject{{QStringLiteral("mqtt1"), QJsonArray{1, 0, modeAndType, 0x4270, 0, 1883}}}}});
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x81"), QStringLiteral("--profile"), profile}),
             qPrintable(module->output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    QVERIFY(connectModule(driver));
    QCOMPARE(driver.combo("cbxMqttSubType")->currentIndex(), modeIndex);
    QCOMPARE(driver.combo("cbxMqttType")->currentIndex(), typeIndex);
    // The display's notice comes once its handler has returned.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles(), QStringList{QStringLiteral("错误")}, kWaitMs);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("未定义类型"));

    boxes.clear();
    driver.button("btnWEthMqtt")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    QCOMPARE(boxes.boxes().first().text, request);
    expectNothingButASerialWrite(driver);

    driver.pickText("cbxMqttSubType", QStringLiteral("定时发送"));
    driver.pickText("cbxMqttType", QStringLiteral("通用"));
    driver.button("btnWEthMqtt")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("写入MQTT配置成功,重启设备后新配置生效")),
                             kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(writesReceived(*module).size(), 7, kWaitMs);
    QCOMPARE(writesReceived(*module).at(2),
             QStringLiteral("a300:1,0,100,4270,0,75b") + QStringLiteral(",0").repeated(9));
}

// Values the module reported that a box has no item for (serial protocol 5,
// parity 3, auto-send 2, 123400 bit/s, a stop-bit count of 3, CAN at
// 300 kbit/s) leave the boxes as they were. A write never sends what such a
// box shows: a bit rate or stop-bit count must be chosen first, and a code
// travels back as the module reported it unless the user picked an item.
void TestWindowSerial::valuesTheBoxesLackAreNeverReplaced()
{
    const QString profile = writeProfile(
        QJsonObject{{QStringLiteral("blocks"),
                     QJsonObject{{QStringLiteral("uart"), QJsonArray{1, 5, 1, 3, 3, 1234, 2, 700}},
                                 {QStringLiteral("can"), QJsonArray{1, 1, 1, 300}}}}});
    QVERIFY2(module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--interface-mask"),
                            QStringLiteral("0x91"), QStringLiteral("--profile"), profile}),
             qPrintable(module->output()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    const QString baudBefore = driver.combo("cbxUartBaud")->currentText();
    QVERIFY(connectModule(driver));
    QCOMPARE(driver.combo("cbxUartBaud")->currentText(), baudBefore);

    driver.button("btnWUartConf")->click();
    driver.button("btnWCanConf")->click();
    QCOMPARE(boxes.titles(), (QStringList{QStringLiteral("错误"), QStringLiteral("错误")}));
    QCOMPARE(boxes.boxes().at(0).text, QStringLiteral("请选择串口波特率\n请选择停止位"));
    QCOMPARE(boxes.boxes().at(1).text, QStringLiteral("请选择CAN波特率"));

    driver.pickText("cbxUartBaud", QStringLiteral("9600"));
    driver.pickText("cbxUartStopBits", QStringLiteral("2"));
    driver.button("btnWUartConf")->click();
    driver.pickText("cbxCanBaud", QStringLiteral("500K"));
    driver.button("btnWCanConf")->click();
    driver.pickText("cbxUartParity", QStringLiteral("奇校验"));
    driver.button("btnWUartConf")->click();
    // Nothing went out before the choices: the refused writes are not there.
    QTRY_COMPARE_WITH_TIMEOUT(
        writesReceived(*module),
        (QStringList{QStringLiteral("515:1,5,1,2,3,60,2,2bc,0,0"), QStringLiteral("51f:5a51"),
                     QStringLiteral("a200:1,1,1,1f4"), QStringLiteral("51f:5a51"),
                     QStringLiteral("515:1,5,1,2,1,60,2,2bc,0,0"), QStringLiteral("51f:5a51")}),
        kWaitMs);
}

// At a slow line the mode switch and the module's settling take over half a
// second: the window goes on handling events meanwhile, with every button
// that acts on a module or the interface disabled until the opening ends.
void TestWindowSerial::connectKeepsTheWindowResponsive()
{
    QVERIFY2(
        module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--baud"),
                       QStringLiteral("1200"), QStringLiteral("--interface-mask"), QStringLiteral("0x81")}),
        qPrintable(module->output()));
    WindowDriver driver;
    driver.chooseSerial(line->first(), 1, 1200);
    const QString opened = QStringLiteral("使用串口%1配置").arg(line->first());
    const QList<QPushButton *> actions = driver.actionButtons();
    int ticksWhileOpening = 0;
    QStringList enabledWhileOpening;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &driver.window, [&] {
        if (driver.hints().contains(opened)) {
            return;
        }
        ++ticksWhileOpening;
        for (QPushButton *button : actions) {
            if (button->isEnabled()) {
                enabledWhileOpening << button->objectName();
            }
        }
    });
    ticker.start();

    QPushButton *connectButton = driver.button("btnConnDev");
    connectButton->click();
    QVERIFY(!driver.hints().contains(opened));
    for (QPushButton *button : actions) {
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    }
    // A second click meanwhile does nothing.
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(opened), kWaitMs);
    QVERIFY(ticksWhileOpening > 0);
    QVERIFY2(enabledWhileOpening.isEmpty(), qPrintable(enabledWhileOpening.join(QLatin1Char(' '))));

    QCOMPARE(connectButton->text(), QStringLiteral("断开连接"));
    QVERIFY(connectButton->isEnabled());
    QVERIFY(!driver.button("btnSelectCommPort")->isEnabled());
    for (const char *name : {"btntReadConf", "btnResetDev", "btnWUartConf", "btnWEthConf", "btnWEthMqtt"}) {
        QVERIFY2(driver.button(name)->isEnabled(), name);
    }
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息")), kWaitMs);
    QCOMPARE(driver.hints().count(opened), 1);
    QCOMPARE(module->journalWhere(QStringLiteral("event"), QStringLiteral("mode-switch")).size(), 1);
}

// The window goes away while the mode-switch command is on the line: the
// opening ends with it, no request reaches the module, and the line can be
// opened again.
void TestWindowSerial::closingTheWindowDuringTheConnectIsSafe()
{
    QVERIFY2(
        module->start({QStringLiteral("--serial"), line->second(), QStringLiteral("--baud"),
                       QStringLiteral("1200"), QStringLiteral("--interface-mask"), QStringLiteral("0x81")}),
        qPrintable(module->output()));
    {
        WindowDriver driver;
        driver.chooseSerial(line->first(), 1, 1200);
        driver.button("btnConnDev")->click();
    }
    QVERIFY(module->waitForJournal(
        [](const QJsonObject &entry) { return entry.value(QStringLiteral("event")) == "mode-switch"; }));
    // Longer than the switch and settling waits at 1200 bit/s together.
    QTest::qWait(ModeSwitchCommand::lineTimeMs(1200) + 2 * SerialOpening::kSwitchSettleMs);
    QVERIFY(module->journalWhere(QStringLiteral("dir"), QStringLiteral("rx")).isEmpty());

    WindowDriver driver;
    driver.chooseSerial(line->first(), 1, 1200);
    driver.button("btnConnDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("获取到设备MQTT配置信息")), kWaitMs);
    QCOMPARE(driver.rows(), 1);
}

QTEST_MAIN(TestWindowSerial)
#include "tst_window_serial.moc"
