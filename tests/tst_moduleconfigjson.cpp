// The configuration file: its fixed form, secrets, and every check a
// document passes before anything of it is sent.
#include "configsamples.h"
#include "prj/document/configdiff.h"
#include "prj/document/configvalidator.h"
#include "prj/document/moduleconfigjson.h"
#include "ctl/factwording.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array when the file cannot be opened. Nothing crashes then: withMember() builds
// on an empty object without "format", so the tests fail in their comparisons.
QByteArray referenceDocument()
{
    QFile file(TestSupport::sourcePath(QStringLiteral("tests/data/module-config.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One problem per line, used as the failure text of QVERIFY2. No problems give an empty string, so
// a test can also compare the result with QString() to demand a clean check.
QString problemTexts(const QVector<ConfigProblem> &problems)
{
    QStringList texts;
    for (const ConfigProblem &problem : problems) {
        texts << FactWording::problem(problem);
    }
    return texts.join(QLatin1Char('\n'));
}

// The reference document with one member of a block replaced (or added).
QByteArray withMember(const QString &block, const QString &key, const QByteArray &valueJson)
{
    QJsonObject top = QJsonDocument::fromJson(referenceDocument()).object();
    QJsonObject section = top.value(block).toObject();
    // QJsonDocument parses only an object or an array at top level, so the bare value is wrapped:
    // 7.5 becomes [7.5] and element 0 is taken out again. Text that does not parse would yield an
    // undefined value, and insert() would then remove the key instead of setting it.
    section.insert(key, QJsonDocument::fromJson("[" + valueJson + "]").array().at(0));
    // section is a copy, so the change reaches the document only once it is put back under the
    // block's name.
    top.insert(block, section);
    return QJsonDocument(top).toJson();
}

// The fields a document leaves out among those that mean something for it
// (the credentials of the other server type never do).
QStringList leftOutThatApply(const ModuleConfig &config)
{
    QStringList paths;
    for (const ConfigField &field : ConfigField::all()) {
        // A block that is absent as a whole adds nothing here; only gaps inside a block that is
        // present count.
        if (config.hasBlock(field.block()) && field.appliesTo(config) &&
            !config.hasField(field.block(), field.path())) {
            paths << field.path();
        }
    }
    return paths;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. A new data-driven test therefore needs
// both slots, with matching names.
class TestModuleConfigJson : public QObject
{
    Q_OBJECT

private slots:
    void shouldWriteKeysInFixedOrder();
    void shouldLeaveSecretsOutUnlessAsked_data();
    void shouldLeaveSecretsOutUnlessAsked();
    void shouldReadBackWhatItWrote();
    void shouldKeepEveryByteOfAModuleText();
    void shouldMarkFieldsTheFileLeavesOut();
    void shouldRefuseInvalidDocuments_data();
    void shouldRefuseInvalidDocuments();
    void shouldNeverShowSecretValuesInMessages();
    void shouldWarnAboutWhatFieldsSayTogether_data();
    void shouldWarnAboutWhatFieldsSayTogether();
    void shouldSaveAtomically();
};

void TestModuleConfigJson::shouldWriteKeysInFixedOrder()
{
    const QByteArray written = ModuleConfigJson::write(sampleConfig(), ModuleConfigJson::Secrets::LeaveOut);
    // Compares the whole text, so key order and spacing count as well as values. sampleConfig()
    // and the reference file describe the same configuration; a change to one needs the same
    // change in the other.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(referenceDocument()));
}

void TestModuleConfigJson::shouldLeaveSecretsOutUnlessAsked_data()
{
    QTest::addColumn<int>("serverType");
    // The key is searched for with its quotation marks, so that the same word inside a value or a
    // longer key does not match.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    // The test body sets no password, so the expected text has to be the one sampleConfig()
    // carries. The Aliyun row's secret is set in the body and must agree with it.
    QTest::newRow("generic broker password") << 0 << "\"password\""
                                             << "s3cret-pw";
    QTest::newRow("Aliyun device secret") << 1 << "\"deviceSecret\""
                                          << "al1-secret";
}

void TestModuleConfigJson::shouldLeaveSecretsOutUnlessAsked()
{
    QFETCH(int, serverType);
    QFETCH(QString, key);
    QFETCH(QString, secret);
    ModuleConfig config = sampleConfig();
    // The server type decides which credential the row looks for: 0 is the generic broker, 1 is
    // Aliyun. The Aliyun members are filled in for both rows.
    config.mqtt->mqttType = serverType;
    config.mqtt->productKey = QStringLiteral("pk");
    config.mqtt->deviceName = QStringLiteral("dn");
    config.mqtt->deviceSecret = QStringLiteral("al1-secret");

    const QString without =
        QString::fromUtf8(ModuleConfigJson::write(config, ModuleConfigJson::Secrets::LeaveOut));
    const QString with =
        QString::fromUtf8(ModuleConfigJson::write(config, ModuleConfigJson::Secrets::Include));
    // The key itself must be gone, not just its value, so a secret written as empty or masked text
    // would fail too.
    QVERIFY(!without.contains(key));
    QVERIFY(!without.contains(secret));
    // Shows that the secret is there when asked for. Without this, a writer that dropped the field
    // in both modes would pass the two checks above.
    QVERIFY(with.contains(key + QStringLiteral(": \"") + secret + QLatin1Char('"')));
}

void TestModuleConfigJson::shouldReadBackWhatItWrote()
{
    const ModuleConfig config = sampleConfig();
    ModuleConfig read;
    QVector<ConfigProblem> problems;
    // Secrets are included because the next check expects no applicable field to be left out, and
    // the password is one of them.
    QVERIFY2(ModuleConfigJson::read(ModuleConfigJson::write(config, ModuleConfigJson::Secrets::Include),
                                    &read, &problems),
             qPrintable(problemTexts(problems)));
    QCOMPARE(leftOutThatApply(read), QStringList());
    QCOMPARE(read.blocks(), config.blocks());
    QCOMPARE(ConfigDiff::compare(config, read).size(), 0);
    // QCOMPARE compares floats approximately, so the trip through JSON's decimal form need not
    // return identical bits.
    QCOMPARE(read.mqtt->intervalSec, 0.1f);
    QCOMPARE(read.device.uid, config.device.uid);
}

// Texts as a module's bytes decode them, one character a byte 0x01-0xFF:
// the file holds each as that character and gives it back.
void TestModuleConfigJson::shouldKeepEveryByteOfAModuleText()
{
    QString everyByte;
    // The counter is wider than a byte on purpose: an 8-bit one could never exceed 0xFF and the
    // loop would not end.
    for (ushort code = 1; code <= 0xFF; ++code) {
        everyByte.append(QChar(code));
    }
    ModuleConfig config = sampleConfig();
    config.device.model = QStringLiteral("ZT-\u00c4\u0085\u00ff");
    // The 255 characters are shared among three fields because 121 bytes are too many for one
    // text. The password gets U+0001 to U+0078, the user name U+0079 to U+00F0, and the server
    // address the last 15, U+00F1 to U+00FF.
    config.mqtt->password = everyByte.left(120);
    config.mqtt->userName = everyByte.mid(120, 120);
    config.mqtt->serverAddr = everyByte.mid(240);
    config.mqtt->pubTopic = QStringLiteral("up/\u00b0\u00e9");

    const QByteArray written = ModuleConfigJson::write(config, ModuleConfigJson::Secrets::Include);
    // Printable characters as themselves (UTF-8 in the file), control characters as escapes.
    QVERIFY2(written.contains("\"publishTopic\": \"up/\xC2\xB0\xC3\xA9\""), written.constData());
    // U+00C4 and U+00FF appear as two UTF-8 bytes each, while the control character U+0085 between
    // them becomes the six ASCII characters of its escape.
    QVERIFY2(written.contains("\"model\": \"ZT-\xC3\x84\\u0085\xC3\xBF\""), written.constData());
    // JSON demands escapes only below U+0020, so a plain JSON writer may emit 0x7F and U+0080 to
    // U+009F raw. All the characters checked here and below are in the password or the user name.
    for (char control : {'\x01', '\x1B', '\x7F'}) {
        QVERIFY(!written.contains(control));
    }
    QVERIFY(!written.contains("\xC2\x9B")); // U+009B, which some terminals take as an escape
    ModuleConfig read;
    QVector<ConfigProblem> problems;
    QVERIFY2(ModuleConfigJson::read(written, &read, &problems), qPrintable(problemTexts(problems)));
    QCOMPARE(ConfigDiff::compare(config, read).size(), 0);
    QCOMPARE(read.mqtt->password, config.mqtt->password);
    QCOMPARE(read.mqtt->userName, config.mqtt->userName);
    QCOMPARE(read.mqtt->serverAddr, config.mqtt->serverAddr);
    QCOMPARE(read.device.model, config.device.model);
    // Texts full of control and non-ASCII characters must not raise even a warning.
    QCOMPARE(problemTexts(ConfigValidator::checkTogether(read)), QString());
}

void TestModuleConfigJson::shouldMarkFieldsTheFileLeavesOut()
{
    ModuleConfig read;
    QVector<ConfigProblem> problems;
    QVERIFY2(ModuleConfigJson::read(R"({"format": 1, "uart": {"address": 9}})", &read, &problems),
             qPrintable(problemTexts(problems)));
    QCOMPARE(read.blocks(), QVector<ConfigBlock>{ConfigBlock::Uart});
    // The value alone cannot tell a field that was read from one left at its default, which is why
    // hasField() is checked next.
    QCOMPARE(read.uart->devAddr, 9u);
    QVERIFY(read.hasField(ConfigBlock::Uart, QStringLiteral("uart.address")));
    QVERIFY(!read.hasField(ConfigBlock::Uart, QStringLiteral("uart.baud")));
    // Asking about a field of an absent block is allowed and answers false.
    QVERIFY(!read.hasField(ConfigBlock::Ethernet, QStringLiteral("eth.ip")));

    ModuleConfig withoutSecret;
    QVERIFY(
        ModuleConfigJson::read(ModuleConfigJson::write(sampleConfig(), ModuleConfigJson::Secrets::LeaveOut),
                               &withoutSecret, &problems));
    // The password is the one gap reported. The Aliyun credentials are missing as well, but
    // appliesTo() excludes them for the sample's generic server type.
    QCOMPARE(leftOutThatApply(withoutSecret), QStringList{QStringLiteral("mqtt.password")});
}

void TestModuleConfigJson::shouldRefuseInvalidDocuments_data()
{
    // Each row holds a document with a single fault, the path the problem must name, and a piece
    // of the message. The fragment usually quotes the permitted range or list, so changing a limit
    // or its wording means changing the row.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fragment");
    // One byte over the limit; the round-trip test above fills fields with 120 characters and is
    // accepted.
    const QByteArray text121(121, 'a');
    QTest::newRow("bad IP") << withMember("eth", "ip", "\"192.168.1\"") << "eth.ip"
                            << "an IPv4 address";
    // Has the right four parts, so it tests the range of a part, where the row before tests the
    // shape.
    QTest::newRow("IP part above 255") << withMember("eth", "gateway", "\"192.168.1.256\"") << "eth.gateway"
                                       << "an IPv4 address";
    QTest::newRow("address 0") << withMember("uart", "address", "0") << "uart.address"
                               << "1-247";
    QTest::newRow("address 248") << withMember("uart", "address", "248") << "uart.address"
                                 << "1-247";
    // Within 1-247 but fractional. Rounding or truncating to 7 before the check would let it
    // through.
    QTest::newRow("address not whole") << withMember("uart", "address", "7.5") << "uart.address"
                                       << "1-247";
    QTest::newRow("baud outside the window's list") << withMember("uart", "baud", "1200") << "uart.baud"
                                                    << "2400, 4800, 9600";
    QTest::newRow("parity by number") << withMember("uart", "parity", "2") << "uart.parity"
                                      << "none, odd, even";
    QTest::newRow("stop bits unknown") << withMember("uart", "stopBits", "\"1.5\"") << "uart.stopBits"
                                       << "one, two";
    QTest::newRow("protocol unknown") << withMember("uart", "protocol", "\"modbus-tcp\"") << "uart.protocol"
                                      << "zt-ascii, modbus-rtu";
    QTest::newRow("CAN rate outside the list") << withMember("can", "rateKbps", "300") << "can.rateKbps"
                                               << "10, 20, 50";
    QTest::newRow("CAN address 0") << withMember("can", "address", "0") << "can.address"
                                   << "1-247";
    QTest::newRow("MQTT port 0") << withMember("mqtt", "serverPort", "0") << "mqtt.serverPort"
                                 << "1-65535";
    QTest::newRow("MQTT port 65536") << withMember("mqtt", "serverPort", "65536") << "mqtt.serverPort"
                                     << "1-65535";
    QTest::newRow("interval 0") << withMember("mqtt", "intervalSec", "0") << "mqtt.intervalSec"
                                << "above 0";
    // Above zero as a double, but smaller than the smallest float (about 1.4e-45), so it turns
    // into 0 once stored. The check has to look at the float value.
    QTest::newRow("interval a float keeps as 0")
        << withMember("mqtt", "intervalSec", "1e-50") << "mqtt.intervalSec"
        << "above 0";
    // Converting a double this large to an integer type is undefined in C++, so the range must be
    // tested before any conversion.
    QTest::newRow("address beyond any whole number")
        << withMember("uart", "address", "1e300") << "uart.address"
        << "1-247";
    QTest::newRow("text of 121 bytes")
        << withMember("mqtt", "clientId", "\"" + text121 + "\"") << "mqtt.clientId"
        << "121 bytes";
    // U+6C34 lies above U+00FF and so has no single-byte form. The literal must reach the parser
    // as UTF-8.
    QTest::newRow("character outside Latin-1")
        << withMember("mqtt", "publishTopic", "\"plant/\u6c34\"") << "mqtt.publishTopic"
        << "no Latin-1 form";
    QTest::newRow("switch as text") << withMember("eth", "dhcp", "\"no\"") << "eth.dhcp"
                                    << "true or false";
    // withMember() adds the misspelled key beside the correct one, so the unknown key is the only
    // fault. It is refused, not silently ignored.
    QTest::newRow("unknown key") << withMember("uart", "adress", "7") << "uart.adress"
                                 << "unknown key";
    QTest::newRow("credential of the other server type")
        << withMember("mqtt", "productKey", "\"pk\"") << "mqtt.productKey"
        << "serverType generic";
    // Cut to 32 bits this would become 4080719075, which looks valid, so the check must see the
    // full number.
    QTest::newRow("interface mask beyond 32 bits")
        << withMember("device", "interfaceMask", "25555555555") << "device.interfaceMask"
        << "0-4294967295";
    QTest::newRow("unknown block") << QByteArray(R"({"format": 1, "wifi": {}})") << "wifi"
                                   << "unknown key";
    // Parsing fails before any key is known, hence the empty path.
    QTest::newRow("malformed JSON") << QByteArray(R"({"format": 1, "uart": {)") << ""
                                    << "malformed JSON";
    QTest::newRow("format 2") << QByteArray(R"({"format": 2, "uart": {"address": 7}})") << "format"
                              << "version 2 is not known";
    QTest::newRow("format missing") << QByteArray(R"({"uart": {"address": 7}})") << "format"
                                    << "missing";
}

void TestModuleConfigJson::shouldRefuseInvalidDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, path);
    QFETCH(QString, fragment);
    ModuleConfig config;
    QVector<ConfigProblem> problems;
    QVERIFY(!ModuleConfigJson::read(document, &config, &problems));
    // One fault must give exactly one problem, without follow-up errors. This check also returns
    // on failure, which keeps constFirst() below from being called on an empty list.
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.constFirst().path, path);
    QVERIFY2(FactWording::message(problems.constFirst()).contains(fragment),
             qPrintable(FactWording::problem(problems.constFirst())));
    // A refusal has to carry error severity; a warning alone would not count.
    QVERIFY(ConfigProblem::anyError(problems));
}

void TestModuleConfigJson::shouldNeverShowSecretValuesInMessages()
{
    // Breaks two rules at once, with a character outside Latin-1 and a length of 135, so whichever
    // message is produced is one that might be tempted to quote the value.
    const QString secret = QStringLiteral("pw-\u6c34-") + QString(130, QLatin1Char('x'));
    const ConfigField *password = ConfigField::find(QStringLiteral("mqtt.password"));
    const QVector<ConfigProblem> problems = ConfigValidator::checkValue(*password, QJsonValue(secret));
    QCOMPARE(problems.size(), 1);
    // The arguments are searched along with the finished text, since a value could travel in them
    // without being worded.
    const QString text =
        FactWording::problem(problems.constFirst()) + problems.constFirst().arguments.join(QLatin1Char(' '));
    QVERIFY(!text.contains(QStringLiteral("pw-")));
    QVERIFY(!text.contains(QChar(0x6c34)));
    QCOMPARE(password->displayText(QJsonValue(secret)), QStringLiteral("(hidden)"));
}

void TestModuleConfigJson::shouldWarnAboutWhatFieldsSayTogether_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("all consistent") << "192.168.1.1"
                                    << "255.255.255.0"
                                    << "line-7" << QStringList();
    QTest::newRow("gateway outside the subnet") << "10.0.0.1"
                                                << "255.255.255.0"
                                                << "line-7" << QStringList{QStringLiteral("eth.gateway")};
    // Every character up to U+00FF is a byte the module keeps and gives back.
    QTest::newRow("text beyond ASCII")
        << "192.168.1.1"
        << "255.255.255.0" << QStringLiteral("lin\u00e9\u0080\u00ff") << QStringList();
}

void TestModuleConfigJson::shouldWarnAboutWhatFieldsSayTogether()
{
    QFETCH(QString, gateway);
    QFETCH(QString, mask);
    QFETCH(QString, clientId);
    QFETCH(QStringList, warnings);
    ModuleConfig config = sampleConfig();
    ConfigField::find(QStringLiteral("eth.gateway"))->setValue(config, QJsonValue(gateway));
    ConfigField::find(QStringLiteral("eth.mask"))->setValue(config, QJsonValue(mask));
    config.mqtt->clientId = clientId;
    QStringList found;
    for (const ConfigProblem &problem : ConfigValidator::checkTogether(config)) {
        // Each of these values is valid by itself, so a contradiction between fields may only
        // warn.
        QCOMPARE(problem.severity, ConfigProblem::Severity::Warning);
        found << problem.path;
    }
    // Compares the full list, so an extra, repeated or reordered warning fails too.
    QCOMPARE(found, warnings);
}

void TestModuleConfigJson::shouldSaveAtomically()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("module.json"));
    QString error;
    QVERIFY(ModuleConfigJson::save(path, referenceDocument(), &error));
    // The subfolder does not exist and save() must not create it; it has to return false and
    // explain why in error.
    QVERIFY(!ModuleConfigJson::save(folder.filePath(QStringLiteral("missing/module.json")), "x", &error));
    QVERIFY(!error.isEmpty());
    ModuleConfig loaded;
    QVector<ConfigProblem> problems;
    QVERIFY(ModuleConfigJson::load(path, &loaded, &problems));
    QCOMPARE(loaded.device.uid, QStringLiteral("0123456789abcdef01234567"));
    // The target must be the only file listed after one successful and one failed save, so a
    // temporary file left beside it would show up here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("module.json")});
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below it is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModuleConfigJson)
#include "tst_moduleconfigjson.moc"
