#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "appsettings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

namespace {

const int kWaitMs = 6000; // the 1400 ms search wait, with room for a loaded machine
const char kThreeFound[] = "获取到3台设备配置信息,请选择需要配置的设备";

QVector<int> valuesOf(const QJsonObject &line)
{
    QVector<int> values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values << value.toInt();
    }
    return values;
}

// The writes a module received, in order, as "start:values" (hex start).
QStringList writesTo(const UdpModules &modules, const QString &uid)
{
    QStringList writes;
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("uid")).toString() == uid &&
            line.value(QStringLiteral("function")).toInt() == 16) {
            writes << QString::number(line.value(QStringLiteral("start")).toInt(), 16);
        }
    }
    return writes;
}

QVector<int> lastWrite(const UdpModules &modules, const QString &uid, int start)
{
    QVector<int> values;
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("uid")).toString() == uid &&
            line.value(QStringLiteral("function")).toInt() == 16 &&
            line.value(QStringLiteral("start")).toInt() == start) {
            values = valuesOf(line);
        }
    }
    return values;
}

// Reads of each block a module received: "start" -> how many.
QMap<int, int> readsOf(const UdpModules &modules, const QString &uid)
{
    QMap<int, int> reads;
    for (const QJsonObject &line : modules.lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("uid")).toString() == uid &&
            line.value(QStringLiteral("function")).toInt() == 3) {
            ++reads[line.value(QStringLiteral("start")).toInt()];
        }
    }
    return reads;
}

// A text half of an MQTT block: two bytes a register, up to the first zero.
QString textIn(const QVector<int> &block, int firstRegister)
{
    QByteArray bytes;
    for (int k = firstRegister; k < firstRegister + 60 && k < block.size(); ++k) {
        bytes.append(static_cast<char>(block[k] >> 8));
        bytes.append(static_cast<char>(block[k] & 0xFF));
    }
    return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
}

QString moduleIp(int index)
{
    return QStringLiteral("192.168.001.%1").arg(10 + index, 3, 10, QLatin1Char('0'));
}

} // namespace

class TestWindowEthernet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsCachesAndShowsEveryModule();
    void writesReachOnlyTheChosenModule();
    void restartClosesTheInterface();
    void searchKeepsTheSelectedModule();
    void emptySegmentReportsFailure();
    void lateModuleIsCachedButNotListed();
    void closingDuringTheWaitEmptiesTheList();

private:
    void openEthernet(WindowDriver &driver);

    QTemporaryDir settingsDir;
};

void TestWindowEthernet::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
}

void TestWindowEthernet::cleanupTestCase()
{
    delete appSettings;
    appSettings = nullptr;
}

void TestWindowEthernet::openEthernet(WindowDriver &driver)
{
    driver.chooseEthernet();
    QCOMPARE(driver.button("btnSelectCommPort")->text(), QStringLiteral("已选择接口 以太网"));
    QVERIFY(driver.button("btnConnDev")->isEnabled());
    driver.button("btnConnDev")->click();
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("断开连接"));
    QVERIFY(!driver.button("btnSelectCommPort")->isEnabled());
    QVERIFY(driver.button("btnEthSearchDev")->isVisible());
    QVERIFY(!driver.button("btntReadConf")->isVisible());
}

void TestWindowEthernet::listsCachesAndShowsEveryModule()
{
    UdpModules modules;
    QVERIFY2(modules.start(3, 11, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QString::fromUtf8(kThreeFound), kWaitMs);
    QCOMPARE(driver.hints(), (QStringList{QStringLiteral("使用以太网配置"), QString::fromUtf8(kThreeFound)}));

    QCOMPARE(driver.rows(), 3);
    QCOMPARE(driver.selectedRow(), 0);
    QStringList listed;
    for (int row = 0; row < 3; ++row) {
        listed << driver.cell(row, 0);
        QCOMPARE(driver.cell(row, 1), QString::number(row + 1));
    }
    listed.sort();
    QStringList expected = modules.uids();
    expected.sort();
    QCOMPARE(listed, expected);

    // Every block the mask announces was asked for once, and is in the cache:
    // picking a row shows that module's own settings.
    for (int row = 2; row >= 0; --row) {
        const QString uid = driver.cell(row, 0);
        const int index = modules.uids().indexOf(uid);
        const QMap<int, int> reads = readsOf(modules, uid);
        QCOMPARE(reads.keys(), (QList<int>{0x0515, 0xA000, 0xA100, 0xA200, 0xA300, 0xA400, 0xA500, 0xA600}));
        for (int count : reads) {
            QCOMPARE(count, 1);
        }
        QCOMPARE(driver.cell(row, 5), moduleIp(index));
        driver.clickRow(row);
        QCOMPARE(driver.selectedRow(), row);
        QCOMPARE(driver.edit("ltxIpAddr")->text(), moduleIp(index));
        QCOMPARE(driver.edit("ltxtMask")->text(), QStringLiteral("255.255.255.000"));
        QCOMPARE(driver.edit("ltxMqttClient")->text(), QStringLiteral("zt-") + uid);
        QCOMPARE(driver.edit("ltxMqttServerAddr")->text(), QStringLiteral("broker.local"));
        QCOMPARE(driver.combo("cbxCanBaud")->currentText(), QStringLiteral("250K"));
    }
    QVERIFY(driver.find<QWidget>("grbMqtt")->isVisible());
}

void TestWindowEthernet::writesReachOnlyTheChosenModule()
{
    UdpModules modules;
    QVERIFY2(modules.start(3, 12, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    TestSupport::MessageCapture log;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QString::fromUtf8(kThreeFound), kWaitMs);
    driver.clickRow(1);
    const QString chosen = driver.cell(1, 0);
    const QString oldIp = driver.cell(1, 5);

    driver.selectText("cbxUartBaud", QStringLiteral("19200"));
    driver.selectText("cbxUartStopBits", QStringLiteral("2"));
    driver.selectText("cbxUartParity", QStringLiteral("偶校验"));
    driver.find<QSpinBox>("sbxUartSetDevAddr")->setValue(7);
    driver.button("btnWUartConf")->click();

    driver.edit("ltxIpAddr")->setText(QStringLiteral("010.000.000.010"));
    driver.edit("ltxtMask")->setText(QStringLiteral("255.255.255.000"));
    driver.edit("ltxGetway")->setText(QStringLiteral("010.000.000.001"));
    driver.button("btnWEthConf")->click();

    driver.find<QCheckBox>("cboEnMqtt")->setChecked(true);
    driver.combo("cbxMqttSubType")->setCurrentIndex(0);
    driver.find<QDoubleSpinBox>("dsbMinOrAutoSpaceSendSec")->setValue(5.0);
    driver.edit("ltxMqttPubSubject")->setText(QStringLiteral("up"));
    driver.edit("ltxMqttSubSubject")->setText(QStringLiteral("down"));
    driver.selectText("cbxMqttType", QStringLiteral("通用"));
    driver.edit("ltxMqttServerAddr")->setText(QStringLiteral("broker.example"));
    driver.find<QSpinBox>("sbxMqttServerPort")->setValue(8883);
    driver.edit("ltxMqttUserName")->setText(QStringLiteral("engineer"));
    driver.edit("ltxMqttPassword")->setText(QStringLiteral("s3cret-pw"));
    driver.edit("ltxMqttClient")->setText(QStringLiteral("cid"));
    driver.edit("ltxMqttAliyunProductKey")->setText(QStringLiteral("never-sent"));
    driver.button("btnWEthMqtt")->click();

    driver.find<QSpinBox>("sbxCanSetDevAddr")->setValue(9);
    driver.selectText("cbxCanBaud", QStringLiteral("125K"));
    driver.button("btnWCanConf")->click();

    QTRY_VERIFY_WITH_TIMEOUT(
        driver.hints().contains(QStringLiteral("写入CAN口配置成功,重启设备后新配置生效")), kWaitMs);
    for (const char *hint : {"写入串口配置成功,重启设备后新配置生效", "写入网口配置成功,重启设备后新配置生效",
                             "写入MQTT配置成功,重启设备后新配置生效"}) {
        QVERIFY2(driver.hints().contains(QString::fromUtf8(hint)), hint);
    }
    QVERIFY(boxes.boxes().isEmpty());

    // Each block, then the commit, reached the chosen module and no other.
    QCOMPARE(writesTo(modules, chosen),
             (QStringList{QStringLiteral("515"), QStringLiteral("51f"), QStringLiteral("a100"),
                          QStringLiteral("51f"), QStringLiteral("a300"), QStringLiteral("a400"),
                          QStringLiteral("a500"), QStringLiteral("a600"), QStringLiteral("51f"),
                          QStringLiteral("a200"), QStringLiteral("51f")}));
    for (const QString &uid : modules.uids()) {
        if (uid != chosen) {
            QCOMPARE(writesTo(modules, uid), QStringList());
        }
    }
    QCOMPARE(lastWrite(modules, chosen, 0x051F), (QVector<int>{0x5A51}));
    // The hidden auto-send interval goes out as the module's display left it.
    QCOMPARE(lastWrite(modules, chosen, 0x0515), (QVector<int>{1, 1, 7, 2, 2, 192, 0, 1000, 0, 0}));
    const QVector<int> eth = lastWrite(modules, chosen, 0xA100);
    QCOMPARE(eth.size(), 27);
    QCOMPARE(eth.mid(0, 15), (QVector<int>{1, 3, 0, 0x0A00, 0x000A, 0x00FF, 0xFFFF, 0x0100, 0x000A, 0x0101,
                                           0xA8C0, 0x0808, 0x0808, 0, 0}));
    const QVector<int> mqtt1 = lastWrite(modules, chosen, 0xA300);
    QCOMPARE(mqtt1.mid(0, 6), (QVector<int>{1, 1, 0, 0x40A0, 0x0000, 8883}));
    const QVector<int> mqtt2 = lastWrite(modules, chosen, 0xA400);
    QCOMPARE(textIn(mqtt2, 0), QStringLiteral("engineer"));
    QCOMPARE(textIn(mqtt2, 60), QStringLiteral("s3cret-pw"));
    const QVector<int> mqtt3 = lastWrite(modules, chosen, 0xA500);
    QCOMPARE(textIn(mqtt3, 0), QStringLiteral("cid"));
    QCOMPARE(textIn(mqtt3, 60), QStringLiteral("broker.example"));
    const QVector<int> mqtt4 = lastWrite(modules, chosen, 0xA600);
    QCOMPARE(textIn(mqtt4, 0), QStringLiteral("up"));
    QCOMPARE(textIn(mqtt4, 60), QStringLiteral("down"));
    QCOMPARE(lastWrite(modules, chosen, 0xA200), (QVector<int>{1, 1, 9, 125}));

    // The list shows the new serial address; its network column the address
    // the module uses until it restarts.
    QCOMPARE(driver.cell(1, 0), chosen);
    QCOMPARE(driver.cell(1, 3), QStringLiteral("7"));
    QCOMPARE(driver.cell(1, 5), oldIp);

    // Secrets never reach the diagnostic output.
    for (const auto &message : log.messages()) {
        QVERIFY2(!message.text.contains(QStringLiteral("s3cret-pw")), qPrintable(message.text));
        QVERIFY2(!message.text.contains(QStringLiteral("zt-pass")), qPrintable(message.text));
    }
}

void TestWindowEthernet::restartClosesTheInterface()
{
    UdpModules modules;
    QVERIFY2(modules.start(2, 13), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到2台")), kWaitMs);
    driver.clickRow(1);
    const QString chosen = driver.cell(1, 0);
    driver.button("btnResetDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("设备即将重启，请稍后重新连接"), kWaitMs);
    const QStringList hints = driver.hints();
    QCOMPARE(hints.at(hints.size() - 2), QStringLiteral("关闭配置接口"));
    QCOMPARE(driver.rows(), 0);
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(driver.button("btnSelectCommPort")->isEnabled());
    QCOMPARE(writesTo(modules, chosen), QStringList{QStringLiteral("51f")});
    QCOMPARE(lastWrite(modules, chosen, 0x051F), (QVector<int>{0x5AA2}));
}

void TestWindowEthernet::searchKeepsTheSelectedModule()
{
    UdpModules modules;
    QVERIFY2(modules.start(3, 14), qPrintable(modules.errorText()));
    WindowDriver driver;
    openEthernet(driver);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last() == QString::fromUtf8(kThreeFound), kWaitMs);
    driver.clickRow(2);
    const QString chosen = driver.cell(2, 0);

    driver.button("btnEthSearchDev")->click();
    QVERIFY(!driver.button("btnEthSearchDev")->isEnabled());
    QVERIFY(!driver.button("btnConnDev")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(driver.button("btnEthSearchDev")->isEnabled(), kWaitMs);
    QVERIFY(driver.button("btnConnDev")->isEnabled());
    QCOMPARE(driver.rows(), 3);
    QCOMPARE(driver.cell(driver.selectedRow(), 0), chosen);
    QCOMPARE(driver.hints().count(QString::fromUtf8(kThreeFound)), 2);
}

void TestWindowEthernet::emptySegmentReportsFailure()
{
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles(), QStringList{QStringLiteral("失败")}, kWaitMs);
    QVERIFY(boxes.boxes().first().text.startsWith(QStringLiteral("没有通过网络搜索到设备,请检查以下项目。")));
    QVERIFY(driver.button("btnEthSearchDev")->isEnabled());
    QVERIFY(driver.button("btnConnDev")->isEnabled());
    QCOMPARE(driver.rows(), 0);
    QCOMPARE(driver.list()->model()->columnCount(), 6);
}

void TestWindowEthernet::lateModuleIsCachedButNotListed()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 15, {QStringLiteral("--delay-ms"), QStringLiteral("2500")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles(), QStringList{QStringLiteral("失败")}, kWaitMs);
    // The late answer is still taken: the window asks for the module's other blocks.
    const QString uid = modules.uids().first();
    QTRY_VERIFY_WITH_TIMEOUT(readsOf(modules, uid).contains(0xA100), kWaitMs);
    QCOMPARE(driver.rows(), 0);
}

void TestWindowEthernet::closingDuringTheWaitEmptiesTheList()
{
    UdpModules modules;
    QVERIFY2(modules.start(2, 16, {QStringLiteral("--delay-ms"), QStringLiteral("300")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    driver.button("btnConnDev")->click();
    QCOMPARE(driver.hints().last(), QStringLiteral("关闭配置接口"));
    QCOMPARE(driver.rows(), 0);
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles(), QStringList{QStringLiteral("失败")}, kWaitMs);
    QCOMPARE(driver.rows(), 0);
    QVERIFY(driver.button("btnConnDev")->isEnabled());
}

QTEST_MAIN(TestWindowEthernet)
#include "tst_window_ethernet.moc"
