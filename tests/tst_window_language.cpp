// The configuration layer's problems and failures as the real window shows
// them, in Chinese and, with the English catalogue, in English: a value the
// validator refuses, a restore plan's problem and a read that found no
// module. Neither language lets the other's words through; field paths,
// values and numbers stand as they are.
#include "filedialoganswer.h"
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "appsettings.h"
#include "ui/windowhistory.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Upper bound for the polling waits, which end as soon as their condition holds.
const int kWaitMs = 8000;
// Ethernet (with MQTT) only: the module has no serial interface to restore.
const QString kEthernetOnlyMask = QStringLiteral("0x80");

// Words of two or more Latin letters, once the field paths and values the
// text may carry are taken out.
QStringList latinWords(QString text, const QStringList &kept)
{
    // Each kept word is removed wherever it occurs, even inside a longer word. Without this
    // "uart.address" would be reported as the two words "uart" and "address".
    for (const QString &word : kept) {
        text.remove(word);
    }
    QStringList words;
    // A run needs two letters to count, so a single Latin letter in a Chinese text passes.
    QRegularExpressionMatchIterator match =
        QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text);
    while (match.hasNext()) {
        words << match.next().captured();
    }
    return words;
}

// The second range covers fullwidth forms, so a Chinese comma or colon left in an English text is
// caught as well as a character.
bool hasChinese(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]")));
}

// Searches the application's top-level widgets by object name and gives null when no preview is
// showing. The visibility test keeps a preview that was closed but still exists from being taken
// for an open one.
QWidget *restorePreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("RestorePreviewDialog") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test calls the _data function first, then init, the test and cleanup once per row. Each row
// therefore gets a fresh module, work folder and language, while the settings folder and the
// loaded catalogue are shared by all rows.
class TestWindowLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusedValueIsToldInTheWindowsLanguage_data();
    void refusedValueIsToldInTheWindowsLanguage();
    void planProblemIsToldInTheWindowsLanguage_data();
    void planProblemIsToldInTheWindowsLanguage();
    void readFailureIsToldInTheWindowsLanguage_data();
    void readFailureIsToldInTheWindowsLanguage();
    void unknownServerTypeIsToldInTheWindowsLanguage_data();
    void unknownServerTypeIsToldInTheWindowsLanguage();

private:
    void languages();
    // The English catalogue when the row asks for it.
    void chooseLanguage();
    bool english() const;
    void connectModule(WindowDriver &driver);
    QString fileWith(const QByteArray &contents);
    void restoreFrom(WindowDriver &driver, const QString &file);
    // What the window shows is all one language.
    void verifyOneLanguage(const QString &shown, const QStringList &kept);

    QTemporaryDir settingsDir;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<UdpModules> modules;
    // Loaded once, then installed and removed per row. It is a member because a translator has to
    // stay alive while the application uses it.
    QTranslator catalogue;
};

void TestWindowLanguage::initTestCase()
{
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    // Points the global settings at a temporary file before any window is built, so a run neither
    // reads nor changes the user's own settings.
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir.path());
    QVERIFY(catalogue.load(TestSupport::builtProgram(QStringLiteral("ioSetupWizard7_en_GB.qm"))));
}

void TestWindowLanguage::cleanupTestCase()
{
    // The settings object goes while its folder still exists, because QSettings writes pending
    // changes when it is destroyed.
    delete appSettings;
    appSettings = nullptr;
}

void TestWindowLanguage::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // No row starts with history left by an earlier one. The result is ignored because there may
    // be no file yet.
    QFile::remove(WindowHistory::path());
    modules = std::make_unique<UdpModules>();
    QVERIFY2(modules->start(1, 9, {QStringLiteral("--interface-mask"), kEthernetOnlyMask}),
             qPrintable(modules->errorText()));
    // The translator has to be in place before the test body builds its window, so that texts set
    // during construction are translated too.
    chooseLanguage();
}

void TestWindowLanguage::cleanup()
{
    // Removing a translator that was never installed does nothing, so the Chinese rows need no
    // branch here.
    QCoreApplication::removeTranslator(&catalogue);
    modules.reset();
}

void TestWindowLanguage::languages()
{
    // Every row must supply its values in this order and with these types: a bool, then the
    // expected text.
    QTest::addColumn<bool>("inEnglish");
    QTest::addColumn<QString>("expected");
}

void TestWindowLanguage::chooseLanguage()
{
    // Chinese rows install nothing: the window's untranslated texts are the Chinese ones.
    if (english()) {
        QCoreApplication::installTranslator(&catalogue);
    }
}

bool TestWindowLanguage::english() const
{
    // The row's tag decides, so an English row must be tagged exactly "english". Under any other
    // tag it would run without the catalogue.
    return QTest::currentDataTag() == QLatin1String("english");
}

void TestWindowLanguage::connectModule(WindowDriver &driver)
{
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    // The answer to the search arrives through the event loop, so the row can only be clicked once
    // the list holds it.
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 1, kWaitMs);
    driver.clickRow(0);
}

QString TestWindowLanguage::fileWith(const QByteArray &contents)
{
    const QString path = work->filePath(QStringLiteral("restore.json"));
    QFile file(path);
    // A failed open or a short write gives an empty path. Otherwise the file is closed on return,
    // so its contents are flushed before the window reads them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        return QString();
    }
    return path;
}

void TestWindowLanguage::restoreFrom(WindowDriver &driver, const QString &file)
{
    // The answer is prepared first because trigger() runs the connected slots before it returns.
    // The check at the end proves that the file dialog was really asked.
    FileDialogAnswer answer(file);
    QAction *restore = driver.window.findChild<QAction *>(QStringLiteral("actionRestoreFromFile"));
    QVERIFY(restore);
    restore->trigger();
    QVERIFY(answer.answered());
}

void TestWindowLanguage::verifyOneLanguage(const QString &shown, const QStringList &kept)
{
    // The two directions differ: English text must hold no Chinese at all, while Chinese text may
    // still hold the kept words.
    if (english()) {
        QVERIFY2(!hasChinese(shown), qPrintable(shown));
    } else {
        QVERIFY2(latinWords(shown, kept).isEmpty(),
                 qPrintable(latinWords(shown, kept).join(QLatin1Char(' '))));
    }
}

void TestWindowLanguage::refusedValueIsToldInTheWindowsLanguage_data()
{
    languages();
    QTest::newRow("chinese") << false << QStringLiteral("uart.address: 0 不允许 (允许: 1-247)");
    QTest::newRow("english") << true << QStringLiteral("uart.address: 0 is not allowed (allowed: 1-247)");
}

void TestWindowLanguage::refusedValueIsToldInTheWindowsLanguage()
{
    QFETCH(QString, expected);
    // The JSON is well formed; only the value is wrong, 0 lying just below the allowed 1-247.
    const QString file = fileWith("{\"format\": 1, \"uart\": {\"address\": 0}}");
    MessageBoxWatcher boxes;
    WindowDriver driver;
    connectModule(driver);
    // Taken after connecting, so the search's own traffic is in the baseline. An equal size at the
    // end shows that a refused file sent the module nothing.
    const int requestsBefore = modules->journal().size();

    restoreFrom(driver, file);
    QCOMPARE(boxes.boxes().size(), 1);
    const QString text = boxes.boxes().first().text;
    // Section 1 onwards is everything after the first line break. The heading is skipped, and any
    // second problem would make the comparison fail.
    QCOMPARE(text.section(QLatin1Char('\n'), 1), expected);
    verifyOneLanguage(text.section(QLatin1Char('\n'), 1), {QStringLiteral("uart.address")});
    QCOMPARE(modules->journal().size(), requestsBefore);
}

void TestWindowLanguage::planProblemIsToldInTheWindowsLanguage_data()
{
    languages();
    QTest::newRow("chinese") << false << QStringLiteral("错误: uart: 目标设备没有串口接口");
    QTest::newRow("english") << true
                             << QStringLiteral("Error: uart: the target module has no serial interface");
}

void TestWindowLanguage::planProblemIsToldInTheWindowsLanguage()
{
    QFETCH(QString, expected);
    // Address 5 is within 1-247, so the validator accepts it and the problem comes from the plan
    // instead: the module started with the Ethernet-only mask has no serial interface.
    const QString file = fileWith("{\"format\": 1, \"uart\": {\"address\": 5}}");
    WindowDriver driver;
    connectModule(driver);

    restoreFrom(driver, file);
    QTRY_VERIFY_WITH_TIMEOUT(restorePreview(), kWaitMs);
    const auto *problems = restorePreview()->findChild<QLabel *>(QStringLiteral("labProblems"));
    QVERIFY(problems);
    const QStringList lines = problems->text().split(QLatin1Char('\n'));
    // Without the heading line exactly one problem must remain.
    QCOMPARE(lines.mid(1), QStringList{expected});
    verifyOneLanguage(problems->text(), {QStringLiteral("uart")});
    // Closed so that no visible preview is left for later tests, one of which checks that there is
    // none.
    restorePreview()->close();
}

void TestWindowLanguage::readFailureIsToldInTheWindowsLanguage_data()
{
    languages();
    QTest::newRow("chinese") << false
                             << QStringLiteral(
                                    "读取设备配置失败, 未写入: 设备信息: 1000 毫秒内无应答 (已尝试 3 次)");
    QTest::newRow("english") << true
                             << QStringLiteral(
                                    "Reading the module failed, nothing written: device information: no "
                                    "answer within 1000 ms (3 attempts)");
}

void TestWindowLanguage::readFailureIsToldInTheWindowsLanguage()
{
    QFETCH(QString, expected);
    const QString file = fileWith("{\"format\": 1, \"eth\": {\"dhcp\": true}}");
    WindowDriver driver;
    connectModule(driver);
    // The module must answer the search to be listed and selected, and only then fall silent, so
    // that the restore's read is what fails.
    modules->stop();

    restoreFrom(driver, file);
    // Three attempts of 1000 ms take about 3 s before the hint can appear, hence the doubled
    // limit.
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(expected), kWaitMs * 2);
    verifyOneLanguage(expected, {});
    // A failed read must end the restore before any preview opens.
    QVERIFY(!restorePreview());
}

void TestWindowLanguage::unknownServerTypeIsToldInTheWindowsLanguage_data()
{
    languages();
    QTest::newRow("chinese") << false << QStringLiteral("未定义类型");
    QTest::newRow("english") << true << QStringLiteral("Undefined type");
}

void TestWindowLanguage::unknownServerTypeIsToldInTheWindowsLanguage()
{
    QFETCH(QString, expected);
    MessageBoxWatcher boxes;
    WindowDriver driver;
    // Index -1 clears the selection, so the window is left with no server type it could name.
    driver.combo("cbxMqttType")->setCurrentIndex(-1);
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, expected);
}

// The test class is declared in a source file, so its moc output has to be included below.
QTEST_MAIN(TestWindowLanguage)
#include "tst_window_language.moc"
