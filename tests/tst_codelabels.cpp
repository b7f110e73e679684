// The window names a parity, a server type and a publish mode the same way
// wherever it shows one: the main window's boxes, the connection dialog and
// the serial scan, in Chinese and in English, in the order of the module's
// codes.
#include "support/windowdriver.h"
#include "testsupport.h"
#include "ui/dialogchoseconnport.h"
#include "ui/serialscandialog.h"

#include <QtTest>
#include <QtWidgets>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The texts of the box's items, from the first item on, count of them.
QStringList itemTexts(const QComboBox *box, int count)
{
    QStringList texts;
    for (int item = 0; item < count && item < box->count(); ++item) {
        texts << box->itemText(item);
    }
    return texts;
}

} // namespace

class TestCodeLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void parityReadsAlikeEverywhere_data();
    void parityReadsAlikeEverywhere();
    void mqttBoxesShowTheirCodes_data();
    void mqttBoxesShowTheirCodes();

private:
    void languages();
    void useLanguage(bool english);

    QTranslator catalogue;
};

void TestCodeLabels::initTestCase()
{
    // The main window binds the UDP reply port as it is built.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(catalogue.load(QStringLiteral("ioSetupWizard7_en_GB.qm"), QStringLiteral(CONFDEV_BINARY_DIR)));
}

void TestCodeLabels::cleanup()
{
    QCoreApplication::removeTranslator(&catalogue);
}

void TestCodeLabels::useLanguage(bool english)
{
    if (english) {
        QCoreApplication::installTranslator(&catalogue);
    }
}

void TestCodeLabels::parityReadsAlikeEverywhere_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("chinese") << false << QStringList{u("无校验"), u("奇校验"), u("偶校验")};
    QTest::newRow("english") << true
                             << QStringList{QStringLiteral("None"), QStringLiteral("Odd"),
                                            QStringLiteral("Even")};
}

void TestCodeLabels::parityReadsAlikeEverywhere()
{
    QFETCH(bool, english);
    QFETCH(QStringList, labels);
    useLanguage(english);

    WindowDriver driver;
    QCOMPARE(itemTexts(driver.combo("cbxUartParity"), labels.size() + 1), labels);
    DialogChoseConnPort connection;
    QCOMPARE(itemTexts(connection.findChild<QComboBox *>(QStringLiteral("cbxParity")), labels.size() + 1),
             labels);
    // The scan offers every parity after the module's three.
    SerialScanDialog scan;
    QCOMPARE(itemTexts(scan.findChild<QComboBox *>(QStringLiteral("scanParity")), labels.size()), labels);

    // Each item carries its parity, not its place or text.
    const auto *connectionBox = connection.findChild<QComboBox *>(QStringLiteral("cbxParity"));
    const auto *scanBox = scan.findChild<QComboBox *>(QStringLiteral("scanParity"));
    const QVector<QSerialPort::Parity> parities{QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity};
    const QVector<int> codes{0, 1, 2};
    for (int item = 0; item < labels.size(); ++item) {
        QCOMPARE(driver.combo("cbxUartParity")->itemData(item).toInt(), codes.at(item));
        QCOMPARE(connectionBox->itemData(item).toInt(), codes.at(item));
        QCOMPARE(scanBox->itemData(item).toInt(), static_cast<int>(parities.at(item)));
    }
}

void TestCodeLabels::mqttBoxesShowTheirCodes_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("serverTypes");
    QTest::addColumn<QStringList>("publishModes");
    QTest::newRow("chinese") << false << QStringList{u("通用"), u("阿里云")}
                             << QStringList{u("数据变动时发送"), u("定时发送"), u("询问时发送")};
    QTest::newRow("english") << true << QStringList{QStringLiteral("Generic"), QStringLiteral("Aliyun")}
                             << QStringList{QStringLiteral("On change"), QStringLiteral("Periodic"),
                                            QStringLiteral("On request")};
}

void TestCodeLabels::mqttBoxesShowTheirCodes()
{
    QFETCH(bool, english);
    QFETCH(QStringList, serverTypes);
    QFETCH(QStringList, publishModes);
    useLanguage(english);

    WindowDriver driver;
    QCOMPARE(itemTexts(driver.combo("cbxMqttType"), serverTypes.size() + 1), serverTypes);
    QCOMPARE(itemTexts(driver.combo("cbxMqttSubType"), publishModes.size() + 1), publishModes);
    for (int item = 0; item < publishModes.size(); ++item) {
        QCOMPARE(driver.combo("cbxMqttSubType")->itemData(item).toInt(), item);
    }
}

QTEST_MAIN(TestCodeLabels)
#include "tst_codelabels.moc"
