// A module's texts are bytes: whatever bytes a module holds in its texts,
// the command line and the window write them back unchanged with any other
// change of the block, and files keep them. Against a simulated module
// (modsim --udp) whose texts hold bytes 0x80-0xFF, asserted on what it received.
#include "ctlrun.h"
#include "journalvalues.h"
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"
#include "windowdriver.h"

#include "appsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int kSeed = 23;
const int kWaitMs = 6000; // the 1400 ms search wait, with room for a loaded machine
// Start addresses of the three text blocks, used to pick a block's values out of the module's
// journal. They are the a400, a500 and a600 of the "write" entries.
const int kUserNameBlock = 0xA400;
const int kClientIdBlock = 0xA500;
const int kTopicBlock = 0xA600;

// The module's texts, as bytes.
const QByteArray kModel("ZT-\xC4\xD6\xDC-ETH");
// Mixes printable Latin-1 (E9, FF), a C1 byte (80) and C0 controls with ESC and DEL. A zero byte
// can't be part of these constants: QByteArray built from a literal stops at the first one.
const QByteArray kUserName("\xE9quipe-\xFF\x80\t\x01\n\r\x1B\x7F");
const QByteArray kPassword("p\xE4ss\x9B\xA0\xFFw\xB0rd");
// Decoding this as UTF-8 would give one character and write back the single byte E9, so the test
// data tells a UTF-8 reading from a Latin-1 one.
const QByteArray kClientId("zt-\xC3\xA9"); // the UTF-8 form of an e acute: two bytes, two characters
const QByteArray kServerAddress("br\xF6ker.\xE9xample");
// The literal is split because a hex escape takes in every hex digit that follows: unsplit, the C
// of "C/" would become part of the escape.
const QByteArray kPublishTopic("up/\xB0"
                               "C/\xE9t\xE9");
const QByteArray kSubscribeTopic("d\xF8wn/\x85");

// Keeps the register order and writes each value as a number from 0 to 65535.
QJsonArray registersJson(const QVector<quint16> &registers)
{
    QJsonArray values;
    for (quint16 value : registers) {
        values.append(value);
    }
    return values;
}

// The texts go in as register numbers, two to a block, so no text encoding touches them on the way
// to the module. The model is a JSON string instead: each byte becomes the character with the same
// code, 0xC4 becoming U+00C4. Two texts sharing a block is what makes these tests matter, since
// changing one means writing the other again.
QByteArray moduleProfile()
{
    const QJsonObject blocks{
        {QStringLiteral("mqtt2"), registersJson(textRegisters(kUserName, kPassword))},
        {QStringLiteral("mqtt3"), registersJson(textRegisters(kClientId, kServerAddress))},
        {QStringLiteral("mqtt4"), registersJson(textRegisters(kPublishTopic, kSubscribeTopic))}};
    return QJsonDocument(QJsonObject{{QStringLiteral("model"), QString::fromLatin1(kModel)},
                                     {QStringLiteral("blocks"), blocks}})
        .toJson();
}

// A file that can't be opened or parsed gives an empty object, so the caller sees it as missing
// values in its first comparison.
QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestModuleTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void changingOneTextShouldWriteTheOthersAsRead_data();
    void changingOneTextShouldWriteTheOthersAsRead();
    void backupRestoreAndDiffShouldKeepTheBytes_data();
    void backupRestoreAndDiffShouldKeepTheBytes();
    void windowShouldWriteTheTextsItRead();
    void windowShouldRefuseATextTheModuleCannotKeep_data();
    void windowShouldRefuseATextTheModuleCannotKeep();
    void printedTableShouldSpellOutControlCharacters();

private:
    // Empty if no module is listed, as value(0) then returns a default string.
    QString uid() const { return modules->uids().value(0); }
    // The argument is a journal size taken just before an action, so what comes back is only what
    // the module logged from then on.
    QList<QJsonObject> journalSince(int line) const { return modules->journal().mid(line); }
    void showModule(WindowDriver &driver);

    // Holds the settings, the profile, the sheet and the backups. It lasts as long as the test
    // object, so files written in initTestCase() are still there for each test.
    QTemporaryDir folder;
    std::unique_ptr<UdpModules> modules;
};

void TestModuleTexts::initTestCase()
{
    // Stands first so that a run outside the private network is turned down before any setup is
    // done.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(folder.isValid());
    // Points the program's global settings at a throwaway file, which keeps the user's own
    // settings out of the tests and unchanged by them.
    appSettings = new QSettings(folder.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(folder.path());
    // The profile is flushed and closed when this local goes out of scope, which is before init()
    // starts the first module that reads it.
    QFile profile(folder.filePath(QStringLiteral("profile.json")));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write(moduleProfile());
}

void TestModuleTexts::cleanupTestCase()
{
    // Deleting the settings writes out pending changes while the temporary folder still exists.
    // The pointer is cleared because it is global and would otherwise dangle.
    delete appSettings;
    appSettings = nullptr;
}

// A fresh module for each test, with its texts as the profile gives them.
void TestModuleTexts::init()
{
    // Runs before each data row too. The assignment destroys the previous module before start() is
    // called on the new one, so two never answer at once and the journal begins anew.
    modules = std::make_unique<UdpModules>();
    QVERIFY2(modules->start(1, kSeed,
                            {QStringLiteral("--interface-mask"), QStringLiteral("0xff"),
                             QStringLiteral("--profile"), folder.filePath(QStringLiteral("profile.json"))}),
             qPrintable(modules->errorText()));
}

void TestModuleTexts::changingOneTextShouldWriteTheOthersAsRead_data()
{
    QTest::addColumn<QStringList>("command"); // {uid} and {sheet} stand for the module and a sheet for it
    QTest::newRow("set") << QStringList{"set", "--uid", "{uid}", "mqtt.clientId=line-7"};
    QTest::newRow("apply") << QStringList{"apply", "{sheet}"};
}

void TestModuleTexts::changingOneTextShouldWriteTheOthersAsRead()
{
    // QFETCH makes a local copy, so the placeholders below can be replaced in place without
    // touching the table.
    QFETCH(QStringList, command);
    QFile sheet(folder.filePath(QStringLiteral("sheet.csv")));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write("uid,mqtt.clientId\n" + uid().toLatin1() + ",line-7\n");
    // Closed before the command runs, or the text could still sit in the file's buffer when the
    // sheet is read. The "set" row has no {sheet} and ignores the file.
    sheet.close();
    command.replaceInStrings(QStringLiteral("{uid}"), uid());
    command.replaceInStrings(QStringLiteral("{sheet}"), sheet.fileName());
    const int before = modules->journal().size();
    const CtlRun change = CtlRun::run(command);
    QVERIFY2(change.exitCode == 0, qPrintable(change.summary()));
    const QList<QJsonObject> journal = journalSince(before);
    // The whole list is compared, so a missing, extra or reordered write fails. One changed client
    // id still writes all four MQTT blocks, and the commit comes last.
    QCOMPARE(writesOf(journal, uid()),
             (QStringList{"write a300", "write a400", "write a500", "write a600", "commit"}));
    QCOMPARE(writtenValues(journal, uid(), kUserNameBlock), textRegisters(kUserName, kPassword));
    // Only the first text of this block is new; the server address beside it must keep its F6 and
    // E9 bytes.
    QCOMPARE(writtenValues(journal, uid(), kClientIdBlock), textRegisters("line-7", kServerAddress));
    QCOMPARE(writtenValues(journal, uid(), kTopicBlock), textRegisters(kPublishTopic, kSubscribeTopic));
    // Read back after the commit: the module holds what was read, with the new client id.
    QCOMPARE(answeredValues(journal, uid(), kUserNameBlock), textRegisters(kUserName, kPassword));
}

void TestModuleTexts::backupRestoreAndDiffShouldKeepTheBytes_data()
{
    QTest::addColumn<QStringList>("secrets");
    // Without secrets in the file, a restore has to take the password from the module, and its
    // high bytes must survive that path as well.
    QTest::newRow("secrets left out: the module's own password") << QStringList();
    QTest::newRow("secrets in the file") << QStringList{QStringLiteral("--include-secrets")};
}

void TestModuleTexts::backupRestoreAndDiffShouldKeepTheBytes()
{
    QFETCH(QStringList, secrets);
    // The number of extra arguments names the folder, backup-0 or backup-1, so the two rows never
    // find each other's files.
    const QString backupFolder = folder.filePath(QStringLiteral("backup-%1").arg(secrets.size()));
    const CtlRun backup =
        CtlRun::run(QStringList{QStringLiteral("backup"), QStringLiteral("--out"), backupFolder} + secrets);
    QVERIFY2(backup.exitCode == 0 && backup.err.contains(QLatin1String("1 found, 1 saved")),
             qPrintable(backup.summary()));
    const QString file = backupFolder + QLatin1Char('/') + uid() + QStringLiteral(".json");
    const QJsonObject saved = fileObject(file);
    const QJsonObject mqtt = saved.value(QStringLiteral("mqtt")).toObject();
    QCOMPARE(saved.value(QStringLiteral("device")).toObject().value(QStringLiteral("model")).toString(),
             QString::fromLatin1(kModel));
    QCOMPARE(mqtt.value(QStringLiteral("userName")).toString(), QString::fromLatin1(kUserName));
    QCOMPARE(mqtt.value(QStringLiteral("serverAddress")).toString(), QString::fromLatin1(kServerAddress));
    QCOMPARE(mqtt.value(QStringLiteral("publishTopic")).toString(), QString::fromLatin1(kPublishTopic));
    // A key that is absent and one that holds an empty string both read as empty here, so either
    // form of leaving the password out passes.
    QCOMPARE(mqtt.value(QStringLiteral("password")).toString(),
             secrets.isEmpty() ? QString() : QString::fromLatin1(kPassword));

    // The module changes every MQTT text block, so the restore writes them all.
    const CtlRun change = CtlRun::run(
        {QStringLiteral("set"), QStringLiteral("--uid"), uid(), QStringLiteral("mqtt.clientId=other"),
         QStringLiteral("mqtt.userName=other"), QStringLiteral("mqtt.publishTopic=other")});
    QVERIFY2(change.exitCode == 0, qPrintable(change.summary()));
    // Taken after the change, so the values "other" it wrote are not mistaken for the restore's
    // writes.
    const int before = modules->journal().size();
    const CtlRun restore = CtlRun::run({QStringLiteral("restore"), file, QStringLiteral("--uid"), uid()});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.summary()));
    QVERIFY2(restore.out.contains(QRegularExpression(QStringLiteral("mqtt +written and verified"))),
             qPrintable(restore.out));
    const QList<QJsonObject> journal = journalSince(before);
    // The change above left the password alone. In the row without secrets, that is where the
    // password half of this block comes from.
    QCOMPARE(writtenValues(journal, uid(), kUserNameBlock), textRegisters(kUserName, kPassword));
    QCOMPARE(writtenValues(journal, uid(), kClientIdBlock), textRegisters(kClientId, kServerAddress));
    QCOMPARE(writtenValues(journal, uid(), kTopicBlock), textRegisters(kPublishTopic, kSubscribeTopic));

    // Must also hold for the file without secrets: a password left out of it may not count as a
    // difference.
    const CtlRun diff = CtlRun::run({QStringLiteral("diff"), file, QStringLiteral("--uid"), uid()});
    QVERIFY2(diff.exitCode == 0 && diff.out.contains(QLatin1String("no differences")),
             qPrintable(diff.summary()));
}

// Searches over Ethernet and returns once the one module is listed and its server address is
// shown. Waiting for the row alone would let a test read or edit the MQTT fields before they are
// filled.
void TestModuleTexts::showModule(WindowDriver &driver)
{
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    QTRY_COMPARE_WITH_TIMEOUT(driver.rows(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(driver.edit("ltxMqttServerAddr")->text(), QString::fromLatin1(kServerAddress),
                              kWaitMs);
}

void TestModuleTexts::windowShouldWriteTheTextsItRead()
{
    // Declared before the window, so it is watching before the window exists and is destroyed
    // after it.
    MessageBoxWatcher boxes;
    WindowDriver driver;
    showModule(driver);
    QCOMPARE(driver.cell(0, 2), QString::fromLatin1(kModel));
    QCOMPARE(driver.edit("ltxMqttPassword")->text(), QString::fromLatin1(kPassword));
    QCOMPARE(driver.edit("ltxMqttPubSubject")->text(), QString::fromLatin1(kPublishTopic));

    const int before = modules->journal().size();
    // Nothing is edited: the click sends back the fields as filled, so any loss between bytes,
    // characters and bytes shows in the journal.
    driver.button("btnWEthMqtt")->click();
    QTRY_VERIFY_WITH_TIMEOUT(driver.hints().contains(QStringLiteral("写入MQTT配置成功,重启设备后新配置生效")),
                             kWaitMs);
    QCOMPARE(boxes.titles(), QStringList());
    const QList<QJsonObject> journal = journalSince(before);
    QCOMPARE(writtenValues(journal, uid(), kUserNameBlock), textRegisters(kUserName, kPassword));
    QCOMPARE(writtenValues(journal, uid(), kClientIdBlock), textRegisters(kClientId, kServerAddress));
    QCOMPARE(writtenValues(journal, uid(), kTopicBlock), textRegisters(kPublishTopic, kSubscribeTopic));
}

void TestModuleTexts::windowShouldRefuseATextTheModuleCannotKeep_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    // %1 takes the field's label, so each row also checks that the notice names the right field.
    const QString notLatin1 = QStringLiteral("“%1”中有模块无法保存的字符（只能使用Latin-1字符），未写入");
    QTest::newRow("user name beyond Latin-1")
        << "ltxMqttUserName" << QStringLiteral("用户") << notLatin1.arg(QStringLiteral("用户名"));
    // The euro sign has a place in Windows-1252 but none in Latin-1, so a conversion through the
    // wrong code page would let it pass.
    QTest::newRow("password beyond Latin-1")
        << "ltxMqttPassword" << QStringLiteral("pass\u20ac") << notLatin1.arg(QStringLiteral("密码"));
    // QStringLiteral takes its length from the literal's size, so the zero stays inside the text.
    // Zero is below 0x100, which means a check for codes above 0xFF alone would miss it.
    QTest::newRow("client id with a zero character") << "ltxMqttClient" << QStringLiteral("client\u0000id")
                                                     << notLatin1.arg(QStringLiteral("ClientID(非必填）"));
    // The field stops typing at 120 characters; a text that got past it is refused all the same.
    QTest::newRow("topic longer than its field")
        << "ltxMqttPubSubject" << QString(121, QLatin1Char('x'))
        << QStringLiteral("“MQTT发布主题（上传采集数据）”超过120个字符，模块无法保存，未写入");
}

void TestModuleTexts::windowShouldRefuseATextTheModuleCannotKeep()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, notice);
    MessageBoxWatcher boxes;
    WindowDriver driver;
    showModule(driver);
    QLineEdit *field = driver.edit(qPrintable(edit));
    // setText() cuts a text to the field's maximum length, so the limit is moved first. Without
    // this the 121 characters would become 120 and be accepted.
    field->setMaxLength(text.size());
    field->setText(text);
    const int before = modules->journal().size();
    driver.button("btnWEthMqtt")->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles(), QStringList{QStringLiteral("MQTT配置")}, kWaitMs);
    QCOMPARE(boxes.boxes().constFirst().text, notice);
    // A write that should not happen gives nothing to wait for, so one wrongly started gets 300 ms
    // to reach the journal before it is read.
    QTest::qWait(300);
    QCOMPARE(writesOf(journalSince(before), uid()), QStringList());
}

// The user name holds ESC, DEL and C1 bytes: a table for people shows them
// spelled out, so no byte the module chose reaches the terminal as a control.
void TestModuleTexts::printedTableShouldSpellOutControlCharacters()
{
    const CtlRun read = CtlRun::run({"read", "--uid", uid()});
    QVERIFY2(read.exitCode == 0, qPrintable(read.summary()));
    for (const QChar character : read.out) {
        const ushort code = character.unicode();
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        // Line feeds are let through because they end the table's own lines. One coming raw from
        // the user name is therefore caught by the check after the loop, which expects it as \x0a.
        QVERIFY2(!control || character == QLatin1Char('\n'),
                 qPrintable(QStringLiteral("U+%1 printed").arg(code, 4, 16, QLatin1Char('0'))));
    }
    // E9 and FF lie above the C1 range and print as themselves, while 80, a C1 code, is spelled
    // out.
    QVERIFY2(read.out.contains(QStringLiteral("\u00e9quipe-\u00ff\\x80\\x09\\x01\\x0a\\x0d\\x1b\\x7f")),
             qPrintable(read.out));
}

QTEST_MAIN(TestModuleTexts)
#include "tst_moduletexts.moc"
