#include "forgedreplies.h"
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/udprequesttracker.h"
#include "testconstants.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QTranslator>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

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

// The modules of the hostile-datagram tests, known before they start.
const int kHostileSeed = 30;
const char kToolAddress[] = "10.77.1.1";

QString hostileModuleUid()
{
    return ModsimRun::listModules({QStringLiteral("--modules"), QStringLiteral("2"), QStringLiteral("--seed"),
                                   QString::number(kHostileSeed)})
        .first()
        .value(QStringLiteral("uid"))
        .toString();
}

// Every cell of the list, row by row.
QStringList listTexts(const WindowDriver &driver)
{
    QStringList texts;
    for (int row = 0; row < driver.rows(); ++row) {
        for (int column = 0; column < driver.list()->model()->columnCount(); ++column) {
            texts << driver.cell(row, column);
        }
    }
    return texts;
}

// Column 0 of every row.
QStringList listedUids(const WindowDriver &driver)
{
    QStringList uids;
    for (int row = 0; row < driver.rows(); ++row) {
        uids << driver.cell(row, 0);
    }
    return uids;
}

// The order a cache holding these uids lists them in under the hash seed;
// empty unless it is the same whatever order the answers arrive in (no two
// of the uids share a bucket).
QStringList listOrderUnderSeed(QStringList uids, int seed)
{
    qSetGlobalQHashSeed(seed);
    std::sort(uids.begin(), uids.end());
    QStringList order;
    do {
        QHash<QString, int> cache;
        for (const QString &uid : qAsConst(uids)) {
            cache.insert(uid, 0);
        }
        if (order.isEmpty()) {
            order = cache.keys();
        } else if (cache.keys() != order) {
            return QStringList();
        }
    } while (std::next_permutation(uids.begin(), uids.end()));
    return order;
}

int requestsReceived(const UdpModules &modules)
{
    return modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size();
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
    void addressNoModuleCanHaveIsRefused_data();
    void addressNoModuleCanHaveIsRefused();
    void restartClosesTheInterface();
    void searchKeepsTheSelectedModule();
    void emptySegmentReportsFailure();
    void emptiedListKeepsItsColumnsHidden_data();
    void emptiedListKeepsItsColumnsHidden();
    void englishSearchHintReadsWell();
    void englishChoicesReachTheModule_data();
    void englishChoicesReachTheModule();
    void lateModuleIsCachedButNotListed();
    void closingDuringTheWaitEmptiesTheList();
    void hostileDatagramsChangeNothing_data();
    void hostileDatagramsChangeNothing();
    void datagramsBeforeConnectingShowNothing();
    void moduleWithoutIdentityIsNeverListed();
    void forgedAnswersToTheSearchAreNotListed();
    void manyFailingModulesShowOneBox();
    void closingWhileABoxIsOpenIsSafe();
    void closedWindowLeavesTheReplyPortFree();

private:
    void openEthernet(WindowDriver &driver);

    QTemporaryDir settingsDir;
};

void TestWindowEthernet::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir.path());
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

void TestWindowEthernet::addressNoModuleCanHaveIsRefused_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("notice");
    // The box names the address as the configuration's checks write it,
    // without the padding the edit shows.
    const QString ipNotice = QStringLiteral("IP地址%1不可用：它是%2，设备重启后将无法访问");
    QTest::newRow("loopback") << "127.000.000.001"
                              << "255.255.255.000" << ipNotice.arg("127.0.0.1", "环回地址(127.0.0.0/8)");
    QTest::newRow("multicast") << "224.000.000.251"
                               << "255.255.255.000" << ipNotice.arg("224.0.0.251", "组播地址(224.0.0.0/4)");
    QTest::newRow("broadcast of the subnet")
        << "192.168.001.255"
        << "255.255.255.000" << ipNotice.arg("192.168.1.255", "本子网的广播地址");
    QTest::newRow("network of a /16") << "172.016.000.000"
                                      << "255.255.000.000" << ipNotice.arg("172.16.0.0", "本子网的网络地址");
    QTest::newRow("mask with holes") << "192.168.001.050"
                                     << "255.000.255.000"
                                     << "子网掩码255.0.255.0不可用：掩码中的1必须连续，如255.255.255.0";
    QTest::newRow("mask without network") << "192.168.001.050"
                                          << "000.000.000.000"
                                          << "子网掩码0.0.0.0不可用：掩码不能全为0";
    // Both refused: the address is told first.
    QTest::newRow("loopback with a mask with holes")
        << "127.000.000.001"
        << "255.000.255.000" << ipNotice.arg("127.0.0.1", "环回地址(127.0.0.0/8)");
}

// The write stops at a box naming the field; the CAN write after it is the
// only thing the module receives.
void TestWindowEthernet::addressNoModuleCanHaveIsRefused()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, notice);
    UdpModules modules;
    QVERIFY2(modules.start(1, 13, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 1, kWaitMs);
    driver.clickRow(0);
    const QString uid = driver.cell(0, 0);

    driver.edit("ltxIpAddr")->setText(ip);
    driver.edit("ltxtMask")->setText(mask);
    driver.button("btnWEthConf")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("网络配置")});
    QCOMPARE(boxes.boxes().first().text, notice);

    driver.button("btnWCanConf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        driver.hints().contains(QStringLiteral("写入CAN口配置成功,重启设备后新配置生效")), kWaitMs);
    // The commit may reach the module after the window has reported the write.
    QTRY_COMPARE_WITH_TIMEOUT(writesTo(modules, uid),
                              (QStringList{QStringLiteral("a200"), QStringLiteral("51f")}), kWaitMs);
    QCOMPARE(boxes.boxes().size(), 1);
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

// The list follows the cache's own order, which the hash seed decides: a
// second search under another seed moves the rows, and the module chosen
// before stays selected and shown in its new row.
void TestWindowEthernet::searchKeepsTheSelectedModule()
{
    UdpModules modules;
    QVERIFY2(modules.start(3, 14), qPrintable(modules.errorText()));
    const auto randomSeedAgain = qScopeGuard([] { qSetGlobalQHashSeed(-1); });
    // Seeds under which the three uids never share a bucket (seed 0 has two
    // that do, and their order would follow the order of the answers).
    const int firstSeed = 1;
    const int secondSeed = 2;
    const QStringList firstOrder = listOrderUnderSeed(modules.uids(), firstSeed);
    const QStringList secondOrder = listOrderUnderSeed(modules.uids(), secondSeed);
    QVERIFY(!firstOrder.isEmpty() && !secondOrder.isEmpty());
    QString chosen;
    for (const QString &uid : firstOrder) {
        if (chosen.isEmpty() && firstOrder.indexOf(uid) != secondOrder.indexOf(uid)) {
            chosen = uid;
        }
    }
    QVERIFY(!chosen.isEmpty());

    qSetGlobalQHashSeed(firstSeed);
    WindowDriver driver;
    openEthernet(driver);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last() == QString::fromUtf8(kThreeFound), kWaitMs);
    QCOMPARE(listedUids(driver), firstOrder);
    driver.clickRow(firstOrder.indexOf(chosen));

    qSetGlobalQHashSeed(secondSeed);
    driver.button("btnEthSearchDev")->click();
    QVERIFY(!driver.button("btnEthSearchDev")->isEnabled());
    QVERIFY(!driver.button("btnConnDev")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(driver.button("btnEthSearchDev")->isEnabled(), kWaitMs);
    QVERIFY(driver.button("btnConnDev")->isEnabled());
    QCOMPARE(listedUids(driver), secondOrder);
    QCOMPARE(driver.selectedRow(), secondOrder.indexOf(chosen));
    QCOMPARE(driver.edit("ltxIpAddr")->text(), moduleIp(modules.uids().indexOf(chosen)));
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

// Emptied by closing or by a search that finds nothing, the list keeps its
// headers and shows neither the uid nor the row number.
void TestWindowEthernet::emptiedListKeepsItsColumnsHidden_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("disconnected") << "btnConnDev" << QStringList();
    QTest::newRow("search finds nothing") << "btnEthSearchDev" << QStringList{QStringLiteral("失败")};
}

void TestWindowEthernet::emptiedListKeepsItsColumnsHidden()
{
    QFETCH(QString, button);
    QFETCH(QStringList, boxes);
    UdpModules modules;
    QVERIFY2(modules.start(2, 17), qPrintable(modules.errorText()));
    MessageBoxWatcher watcher;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到2台")), kWaitMs);
    modules.stop();

    driver.button(qPrintable(button))->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.titles(), boxes, kWaitMs);
    QCOMPARE(driver.list()->model()->columnCount(), 6);
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(driver.list()->isColumnHidden(column), column < 2);
    }
}

// The window joins the count and the request with a comma; the English
// request brings the space that follows it.
void TestWindowEthernet::englishChoicesReachTheModule_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QString>("publishMode");
    // The MQTT block's third register: publish mode, then server type.
    QTest::addColumn<int>("codes");
    QTest::addColumn<QString>("secondText");
    QTest::newRow("Aliyun, on request") << "Aliyun"
                                        << "On request" << 0x0201 << "product-key";
    QTest::newRow("generic broker, periodic") << "Generic"
                                              << "Periodic" << 0x0100 << "engineer";
}

// The English window's boxes show English labels; the codes sent are those of
// the items picked, whatever the labels read.
void TestWindowEthernet::englishChoicesReachTheModule()
{
    QFETCH(QString, serverType);
    QFETCH(QString, publishMode);
    QFETCH(int, codes);
    QFETCH(QString, secondText);
    QTranslator english;
    QVERIFY(english.load(TestSupport::builtProgram(QStringLiteral("ioSetupWizard7_en_GB.qm"))));
    QCoreApplication::installTranslator(&english);
    const auto removeCatalogue = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
    UdpModules modules;
    QVERIFY2(modules.start(1, 19, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 1, kWaitMs);
    driver.clickRow(0);
    const QString uid = driver.cell(0, 0);

    driver.selectText("cbxMqttType", serverType);
    driver.selectText("cbxMqttSubType", publishMode);
    driver.edit("ltxMqttPubSubject")->setText(QStringLiteral("up"));
    driver.edit("ltxMqttSubSubject")->setText(QStringLiteral("down"));
    driver.edit("ltxMqttServerAddr")->setText(QStringLiteral("broker.example"));
    driver.edit("ltxMqttUserName")->setText(QStringLiteral("engineer"));
    driver.edit("ltxMqttPassword")->setText(QStringLiteral("s3cret-pw"));
    driver.edit("ltxMqttClient")->setText(QStringLiteral("cid"));
    driver.edit("ltxMqttAliyunProductKey")->setText(QStringLiteral("product-key"));
    driver.edit("ltxMqttAliyunDeviceName")->setText(QStringLiteral("device-name"));
    driver.edit("ltxMqttAliyunDeviceSecret")->setText(QStringLiteral("device-secret"));
    driver.button("btnWEthMqtt")->click();

    QTRY_VERIFY_WITH_TIMEOUT(writesTo(modules, uid).contains(QStringLiteral("a600")), kWaitMs);
    QCOMPARE(lastWrite(modules, uid, 0xA300).value(2), codes);
    QCOMPARE(textIn(lastWrite(modules, uid, 0xA400), 0), secondText);
    QVERIFY(boxes.boxes().isEmpty());
}

void TestWindowEthernet::englishSearchHintReadsWell()
{
    QTranslator english;
    QVERIFY(english.load(TestSupport::builtProgram(QStringLiteral("ioSetupWizard7_en_GB.qm"))));
    QCoreApplication::installTranslator(&english);
    const auto removeCatalogue = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
    UdpModules modules;
    QVERIFY2(modules.start(2, 18), qPrintable(modules.errorText()));
    WindowDriver driver;
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        driver.hints().last(),
        QStringLiteral("Received the configuration of 2 devices, please choose the device to configure"),
        kWaitMs);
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

// Datagrams from somebody on the segment, while the window is connected to
// two real modules: nothing they say is believed, shown or answered, and a
// search afterwards finds the real modules as before.
void TestWindowEthernet::hostileDatagramsChangeNothing_data()
{
    using namespace ForgedReplies;
    QTest::addColumn<QList<QByteArray>>("datagrams");
    const QString listed = hostileModuleUid();
    const QString forged = forgedUid(0);
    QVector<quint16> uart = {1, 1, 99, 1, 0, 96, 0, 1000, 0, 0};
    QVector<quint16> mqttFirst(15, 0);
    mqttFirst[0] = 1;
    QTest::newRow("device information of a new module")
        << QList<QByteArray>{deviceInformationReply(forged, 0xFF)};
    QTest::newRow("settings of a listed module") << QList<QByteArray>{
        readReply(listed, 0x0515, uart), readReply(listed, 0xA200, {1, 1, 7, 1000}),
        readReply(listed, 0xA300, mqttFirst), readReply(listed, 0xA500, QVector<quint16>(120, 0x4141))};
    QTest::newRow("write confirmations for a listed module")
        << QList<QByteArray>{writeReply(listed, 0x0515, uart), writeReply(listed, 0x051F, {COMMIT_CMD})};
    QTest::newRow("restart confirmation for a listed module")
        << QList<QByteArray>{writeReply(listed, 0x051F, {RESTART_CMD})};
    QTest::newRow("restart confirmation for an unknown uid")
        << QList<QByteArray>{writeReply(forged, 0x051F, {RESTART_CMD})};
    QList<QByteArray> errors;
    for (int k = 0; k < 100; ++k) {
        errors << readExceptionReply(listed, 0x0515, 10);
    }
    QTest::newRow("100 error replies in a burst") << errors;
    QTest::newRow("a burst of new uids") << burstOfNewModules(2000, 0xFF);
    QTest::newRow("the largest datagram of overlapping writes")
        << QList<QByteArray>{largestOverlappingWrites(forged)};
}

void TestWindowEthernet::hostileDatagramsChangeNothing()
{
    QFETCH(QList<QByteArray>, datagrams);
    UdpModules modules;
    QVERIFY2(modules.start(2, kHostileSeed), qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到2台")), kWaitMs);
    const int requestsOfASearch = requestsReceived(modules);
    const QStringList listed = listTexts(driver);
    // Until then any module may still answer the search (and would be asked
    // for its settings): past it, nothing the segment says is asked for.
    QTest::qWait(UdpRequestTracker::kReplyWaitMs);
    const qint64 residentBefore = TestSupport::residentKilobytes();

    QVERIFY(ForgedReplies::sendFromSegment(datagrams, QLatin1String(kToolAddress), 1));
    // The window reads them as they come, long before a user clicks again.
    QTest::qWait(200);
    driver.button("btnEthSearchDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.button("btnEthSearchDev")->isEnabled(), kWaitMs);
    const qint64 grownKilobytes = TestSupport::residentKilobytes() - residentBefore;

    QCOMPARE(boxes.titles(), QStringList());
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("断开连接"));
    QCOMPARE(listTexts(driver), listed);
    QCOMPARE(driver.hints().last(), QStringLiteral("获取到2台设备配置信息,请选择需要配置的设备"));
    // Only the second search and its follow-up reads went out.
    QTRY_COMPARE_WITH_TIMEOUT(requestsReceived(modules), 2 * requestsOfASearch, kWaitMs);
    QVERIFY2(grownKilobytes < kFloodMemoryBoundKilobytes + TestSupport::kQuarantineKilobytes,
             qPrintable(QString::number(grownKilobytes)));
}

// Replies arrive before any interface is open (the sockets are bound when
// the window is built): no box, nothing sent because of them, and the
// search that follows lists the real module only.
void TestWindowEthernet::datagramsBeforeConnectingShowNothing()
{
    using namespace ForgedReplies;
    UdpModules modules;
    QVERIFY2(modules.start(1, 31), qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    QList<QByteArray> replies = burstOfNewModules(50, 0xFF);
    for (int k = 0; k < 500; ++k) {
        replies << readReply(forgedUid(k), 0x0515, {1, 1, 1, 1, 0, 96, 0, 1000, 0, 0});
    }
    QVERIFY(sendFromSegment(replies, QLatin1String(kToolAddress), 1));
    QTest::qWait(200);
    QCOMPARE(boxes.titles(), QStringList());
    QCOMPARE(requestsReceived(modules), 0);
    openEthernet(driver);
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().size(), 2, kWaitMs);
    QCOMPARE(boxes.titles(), QStringList());
    QCOMPARE(driver.hints(),
             (QStringList{QStringLiteral("使用以太网配置"), QStringLiteral("获取到1台设备配置信息")}));
    QCOMPARE(driver.rows(), 1);
    QCOMPARE(driver.cell(0, 0), modules.uids().first());
}

// A module whose identity memory is erased answers the search as the
// all-ones uid: it is named in the hint box, never listed, never asked for
// anything, and no write can reach every module through it.
void TestWindowEthernet::moduleWithoutIdentityIsNeverListed()
{
    UdpModules modules;
    QVERIFY2(modules.start(2, 32), qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到2台")), kWaitMs);
    const int requestsOfASearch = requestsReceived(modules);

    driver.button("btnEthSearchDev")->click();
    QVERIFY(ForgedReplies::sendFromSegment(
        {ForgedReplies::deviceInformationReply(QStringLiteral("ffffffffffffffffffffffff"), 0xFF)},
        QLatin1String(kToolAddress), 1));
    QTRY_VERIFY_WITH_TIMEOUT(driver.button("btnEthSearchDev")->isEnabled(), kWaitMs);
    QVERIFY(driver.hints().contains(QStringLiteral(
        "有设备应答但没有有效的设备ID(FFFFFFFFFFFFFFFFFFFFFFFF)，无法通过网络配置，请通过该设备的串口配置")));
    QCOMPARE(driver.rows(), 2);
    QVERIFY(!listTexts(driver).contains(QStringLiteral("ffffffffffffffffffffffff")));
    QTRY_COMPARE_WITH_TIMEOUT(requestsReceived(modules), 2 * requestsOfASearch, kWaitMs);
    QCOMPARE(boxes.titles(), QStringList());
}

// Somebody on the segment answers the search with a thousand made-up uids
// that answer nothing else: the list holds the real modules only, the hint
// box counts the others, and the search still ends with its report.
void TestWindowEthernet::forgedAnswersToTheSearchAreNotListed()
{
    const int forgedCount = 1000;
    UdpModules modules;
    QVERIFY2(modules.start(2, 36, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QVERIFY(ForgedReplies::sendFromSegment(ForgedReplies::burstOfNewModules(forgedCount, 0xFF),
                                           QLatin1String(kToolAddress), 1));
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到")), kWaitMs);
    QCOMPARE(driver.hints(),
             (QStringList{QStringLiteral("使用以太网配置"),
                          QStringLiteral("有%1个应答搜索的设备ID没有回应读取，未列出").arg(forgedCount),
                          QStringLiteral("获取到2台设备配置信息,请选择需要配置的设备")}));
    QCOMPARE(boxes.titles(), QStringList());
    QStringList expected = modules.uids();
    expected.sort();
    QStringList listed = listedUids(driver);
    listed.sort();
    QCOMPARE(listed, expected);
    // Each real module was read block by block, once.
    for (const QString &uid : modules.uids()) {
        QTRY_COMPARE_WITH_TIMEOUT(
            readsOf(modules, uid).keys(),
            (QList<int>{0x0515, 0xA000, 0xA100, 0xA200, 0xA300, 0xA400, 0xA500, 0xA600}), kWaitMs);
        for (int count : readsOf(modules, uid)) {
            QCOMPARE(count, 1);
        }
    }
}

// Twenty modules fail the same read at once: one box, the rest in the hint box.
void TestWindowEthernet::manyFailingModulesShowOneBox()
{
    UdpModules modules;
    QVERIFY2(modules.start(20, 33,
                           {QStringLiteral("--interface-mask"), QStringLiteral("0x81"),
                            QStringLiteral("--exception-block"), QStringLiteral("uart")}),
             qPrintable(modules.errorText()));
    MessageBoxWatcher boxes;
    // Read by a user: the other failures arrive while it is open.
    boxes.holdBoxesFor(1000);
    WindowDriver driver;
    openEthernet(driver);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().count(QStringLiteral("通信失败")) == 20, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到20台")), kWaitMs);
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("错误")});
    QVERIFY(boxes.boxes().first().text.startsWith(QStringLiteral("网络通信数据错误")));
    QCOMPARE(driver.hints().filter(QStringLiteral("网络通信数据错误")).size(), 19);
    QCOMPARE(driver.rows(), 20);
}

// Two network cards. While a box is open, the confirmation of a restart
// arrives through the other card and closes the interface, its sockets
// with it; the box closes afterwards and the window carries on.
void TestWindowEthernet::closingWhileABoxIsOpenIsSafe()
{
    UdpModules near;
    QVERIFY2(near.start(1, 34), qPrintable(near.errorText()));
    UdpModules far;
    QVERIFY2(far.start(1, 35,
                       {QStringLiteral("--delay-ms"), QStringLiteral("400"), QStringLiteral("--restart-ms"),
                        QStringLiteral("0")},
                       2),
             qPrintable(far.errorText()));
    MessageBoxWatcher boxes;
    WindowDriver driver;
    openEthernet(driver);
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到2台")), kWaitMs);
    const QString farUid = far.uids().first();
    const int farRow = driver.cell(0, 0) == farUid ? 0 : 1;
    QVERIFY(driver.cell(farRow, 0) == farUid);
    driver.clickRow(farRow);

    boxes.holdBoxesFor(1500);
    driver.button("btnResetDev")->click();
    // A notice of the user's own making: a half-typed address stops a write.
    driver.edit("ltxIpAddr")->setText(QStringLiteral("192.168.1."));
    driver.button("btnWEthConf")->click();
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("网络配置")});
    QTRY_COMPARE_WITH_TIMEOUT(driver.hints().last(), QStringLiteral("设备即将重启，请稍后重新连接"), kWaitMs);
    QCOMPARE(driver.button("btnConnDev")->text(), QStringLiteral("连接设备"));
    QCOMPARE(writesTo(far, farUid), QStringList{QStringLiteral("51f")});
    QCOMPARE(writesTo(near, near.uids().first()), QStringList());

    // Open again: both cards are bound anew and both modules answer.
    boxes.holdBoxesFor(0);
    driver.button("btnConnDev")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().last().startsWith(QStringLiteral("获取到2台")), kWaitMs);
}

QTEST_MAIN(TestWindowEthernet)
// The next window, or another program, binds the reply port at once: the
// window releases it when it goes, even with a write still waiting for its
// answer and nothing run from the event loop since.
void TestWindowEthernet::closedWindowLeavesTheReplyPortFree()
{
    UdpModules modules;
    QVERIFY2(modules.start(1, 23), qPrintable(modules.errorText()));
    auto driver = std::make_unique<WindowDriver>();
    driver->chooseEthernet();
    driver->button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver->rows(), 1, kWaitMs);
    driver->clickRow(0);
    driver->button("btnWEthMqtt")->click();
    driver.reset();
    QUdpSocket next;
    QVERIFY2(next.bind(QHostAddress::AnyIPv4, ModbusPortForUdpBroadcast::kLocalPort,
                       QAbstractSocket::DontShareAddress),
             qPrintable(next.errorString()));
}

#include "tst_window_ethernet.moc"
