// What applying a document to a module means, before anything is sent:
// which blocks change, what keeps the module's own value, what is refused.
#include "configsamples.h"
#include "prj/document/assignmentdocument.h"
#include "prj/document/configdiff.h"
#include "prj/document/configvalidator.h"
#include "prj/document/moduleconfigjson.h"
#include "prj/document/restoreplan.h"
#include "ctl/factwording.h"

#include <QtTest>

namespace {

// A refused list is only logged and the test runs on with whatever make left in the document, so
// look for this warning first when a row fails.
ModuleConfig documentOf(const QStringList &assignments)
{
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    if (!AssignmentDocument::make(assignments, &document, &problems)) {
        qWarning() << "assignments refused:" << FactWording::problem(problems.value(0));
    }
    return document;
}

QStringList blockNames(const QVector<ConfigBlock> &blocks)
{
    QStringList names;
    for (ConfigBlock block : blocks) {
        names << configBlockName(block);
    }
    return names;
}

// Warnings are dropped; errors keep their order and repeats, so comparisons against this list
// check both.
QStringList errorPaths(const QVector<ConfigProblem> &problems)
{
    QStringList paths;
    for (const ConfigProblem &problem : problems) {
        if (problem.severity == ConfigProblem::Severity::Error) {
            paths << problem.path;
        }
    }
    return paths;
}

} // namespace

// A slot with a _data twin runs once for each row the twin adds. Most cases build a document, plan
// it against a module that starts as sampleConfig(), and check the plan's wanted values, changed
// blocks and problems; the rest call ConfigDiff or AssignmentDocument directly. The class holds no
// state, so the slots do not depend on their order.
class TestRestorePlan : public QObject
{
    Q_OBJECT

private slots:
    void shouldChangeOnlyTheBlocksThatDiffer_data();
    void shouldChangeOnlyTheBlocksThatDiffer();
    void shouldKeepTheModulesSecretWhenTheFileHasNone();
    void shouldWarnWhenASecretCannotBeKept();
    void shouldNeverWriteTheFilesIdentity();
    void shouldRefuseWhatTheTargetCannotTake_data();
    void shouldRefuseWhatTheTargetCannotTake();
    void shouldNameEachDifferingFieldWithoutShowingSecrets();
    void shouldRefuseAssignmentsThatAreNoField_data();
    void shouldRefuseAssignmentsThatAreNoField();
    void shouldRefuseAddressesNoModuleCanHave_data();
    void shouldRefuseAddressesNoModuleCanHave();
    void shouldTellWhetherASecondReadFoundTheSameModule_data();
    void shouldTellWhetherASecondReadFoundTheSameModule();
};

void TestRestorePlan::shouldChangeOnlyTheBlocksThatDiffer_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("the values it holds")
        << QStringList{"uart.address=7", "eth.ip=192.168.1.30"} << QStringList();
    QTest::newRow("serial address") << QStringList{"uart.address=9"} << QStringList{"uart"};
    QTest::newRow("CAN rate") << QStringList{"can.rateKbps=250"} << QStringList{"can"};
    QTest::newRow("address and client id")
        << QStringList{"eth.ip=192.168.1.31", "mqtt.clientId=line-8"} << QStringList{"eth", "mqtt"};
    QTest::newRow("a secret") << QStringList{"mqtt.password=other"} << QStringList{"mqtt"};
}

void TestRestorePlan::shouldChangeOnlyTheBlocksThatDiffer()
{
    QFETCH(QStringList, assignments);
    QFETCH(QStringList, changed);
    const RestorePlan plan = RestorePlan::make(documentOf(assignments), sampleConfig());
    QVERIFY(!plan.fromAnotherModule() && !plan.fromAnotherModel());
    QVERIFY(plan.canApply());
    QCOMPARE(blockNames(plan.changedBlocks), changed);
    // Everything the document does not name stays as the module holds it.
    QCOMPARE(ConfigDiff::blocksOf(ConfigDiff::compare(plan.wanted, sampleConfig())), plan.changedBlocks);
}

// File and module each hold something the other must not lose: the plan takes line-9 from the file
// and module-own from the module, inside one block.
void TestRestorePlan::shouldKeepTheModulesSecretWhenTheFileHasNone()
{
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    ModuleConfig fileSide = sampleConfig();
    fileSide.mqtt->clientId = QStringLiteral("line-9");
    // Going through write and read covers how a left-out secret comes back from the JSON, which
    // clearing the password by hand would skip.
    QVERIFY(ModuleConfigJson::read(ModuleConfigJson::write(fileSide, ModuleConfigJson::Secrets::LeaveOut),
                                   &document, &problems));
    ModuleConfig module = sampleConfig();
    module.mqtt->password = QStringLiteral("module-own");

    const RestorePlan plan = RestorePlan::make(document, module);
    QVERIFY(plan.canApply());
    QCOMPARE(blockNames(plan.changedBlocks), QStringList{"mqtt"});
    QCOMPARE(plan.wanted.mqtt->password, QStringLiteral("module-own"));
    QCOMPARE(plan.wanted.mqtt->clientId, QStringLiteral("line-9"));
}

void TestRestorePlan::shouldWarnWhenASecretCannotBeKept()
{
    // The file says generic broker without its password; the module is on Aliyun now.
    ModuleConfig module = sampleConfig();
    // Type 1 is Aliyun, so serverType=generic below is a real change of server type, and it brings
    // a user name without a password.
    module.mqtt->mqttType = 1;
    const RestorePlan plan =
        RestorePlan::make(documentOf({"mqtt.serverType=generic", "mqtt.userName=line"}), module);
    // The missing password is a warning, not an error, so the plan still applies.
    QVERIFY(plan.canApply());
    QCOMPARE(plan.problems.size(), 1);
    QCOMPARE(plan.problems.constFirst().severity, ConfigProblem::Severity::Warning);
    QCOMPARE(plan.problems.constFirst().path, QStringLiteral("mqtt.password"));
}

// A document's identity sets the two flags and the notes, while wanted keeps the uid and MAC of
// the module being written. Three identity fields differ here and still no block counts as
// changed.
void TestRestorePlan::shouldNeverWriteTheFilesIdentity()
{
    ModuleConfig document = sampleConfig();
    document.device.uid = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    document.device.model = QStringLiteral("ZT-MQTT-2S");
    document.device.mac = 1;
    const RestorePlan plan = RestorePlan::make(document, sampleConfig());
    QVERIFY(plan.canApply());
    QCOMPARE(plan.wanted.device.uid, sampleConfig().device.uid);
    QCOMPARE(plan.wanted.device.mac, sampleConfig().device.mac);
    QVERIFY(plan.fromAnotherModule());
    QVERIFY(plan.fromAnotherModel());
    const QStringList notes = FactWording::restoreNotes(plan);
    QCOMPARE(notes.size(), 2);
    QVERIFY(notes.at(0).contains(QLatin1String("aaaaaaaaaaaaaaaaaaaaaaaa")));
    QVERIFY(notes.at(1).contains(QLatin1String("ZT-MQTT-2S")));
    QCOMPARE(plan.changedBlocks.size(), 0);
}

// A block the target does not announce is refused under the block's name, can and not can.address;
// a field that does not fit the server type is refused under its own path.
void TestRestorePlan::shouldRefuseWhatTheTargetCannotTake_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<quint32>("targetMask");
    QTest::addColumn<QStringList>("refused");
    // The u suffix is needed: the column is quint32, and QtTest stops when a streamed value has
    // another type, as a plain 0x81 would.
    QTest::newRow("CAN on a module without CAN")
        << QStringList{"can.address=4"} << 0x81u << QStringList{"can"};
    QTest::newRow("MQTT on a serial-only module")
        << QStringList{"mqtt.clientId=x", "uart.address=3"} << 0x01u << QStringList{"mqtt"};
    QTest::newRow("a credential of the other server type")
        << QStringList{"mqtt.productKey=pk"} << 0xFFu << QStringList{"mqtt.productKey"};
}

void TestRestorePlan::shouldRefuseWhatTheTargetCannotTake()
{
    QFETCH(QStringList, assignments);
    QFETCH(quint32, targetMask);
    QFETCH(QStringList, refused);
    ModuleConfig module = sampleConfig();
    module.device.interfaceMask = targetMask;
    // Mask and blocks must agree. Changing the mask alone would leave the sample's CAN or MQTT
    // block in a module that does not announce it.
    for (ConfigBlock block : allConfigBlocks()) {
        if (!announcedConfigBlocks(targetMask).contains(block)) {
            module.removeBlock(block);
        }
    }
    const RestorePlan plan = RestorePlan::make(documentOf(assignments), module);
    QVERIFY(!plan.canApply());
    QCOMPARE(errorPaths(plan.problems), refused);
}

void TestRestorePlan::shouldNameEachDifferingFieldWithoutShowingSecrets()
{
    ModuleConfig right = sampleConfig();
    right.uart->devAddr = 9;
    right.mqtt->password = QStringLiteral("other");
    right.can.reset();
    const QVector<ConfigDiff::Difference> differences = ConfigDiff::compare(sampleConfig(), right);
    QStringList rows;
    for (const ConfigDiff::Difference &difference : differences) {
        // This form of arg fills all three markers in one pass, so a percent sign inside a value
        // is not taken for a marker.
        rows << QStringLiteral("%1 %2 %3")
                    .arg(difference.path(), difference.leftText(), difference.rightText());
    }
    // A changed secret is still listed, with both sides hidden. The outer parentheses keep the
    // macro from splitting the list at its commas.
    QCOMPARE(rows, (QStringList{"uart.address 7 9", "can present -", "mqtt.password (hidden) (hidden)"}));
}

void TestRestorePlan::shouldRefuseAssignmentsThatAreNoField_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("path");
    // The key lacks a d, which is what makes it unknown; with the usual spelling the row would be
    // a valid assignment.
    QTest::newRow("unknown key") << "uart.adress=7"
                                 << "uart.adress";
    QTest::newRow("identity") << "device.uid=0123"
                              << "device.uid";
    QTest::newRow("no value") << "uart.address"
                              << "";
    QTest::newRow("not a number") << "uart.address=seven"
                                  << "uart.address";
    QTest::newRow("not a switch") << "eth.dhcp=maybe"
                                  << "eth.dhcp";
}

void TestRestorePlan::shouldRefuseAssignmentsThatAreNoField()
{
    QFETCH(QString, assignment);
    QFETCH(QString, path);
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    QVERIFY(!AssignmentDocument::make({assignment}, &document, &problems));
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.constFirst().path, path);
}

void TestRestorePlan::shouldRefuseAddressesNoModuleCanHave_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QStringList>("refused");
    // Whether the assignments alone show it, before the module's own fields are known.
    QTest::addColumn<bool>("refusedUnread");
    const QStringList ip{"eth.ip"};
    const QStringList mask{"eth.mask"};
    const QStringList none;
    // Fills the first column and returns the row for the caller to add the other two. The
    // reference return type must be spelled out, since QTestData cannot be copied.
    const auto row = [](const char *name, const QString &address, const QString &netMask) -> QTestData & {
        return QTest::newRow(name) << QStringList{"eth.ip=" + address, "eth.mask=" + netMask};
    };
    row("a host", "192.168.1.31", "255.255.255.0") << none << false;
    row("unspecified", "0.0.0.0", "255.255.255.0") << ip << true;
    row("limited broadcast", "255.255.255.255", "255.255.255.0") << ip << true;
    row("loopback", "127.0.0.1", "255.0.0.0") << ip << true;
    // Ends in 254, so it is neither network nor broadcast under this mask; the loopback range
    // alone refuses it.
    row("loopback, last of it", "127.255.255.254", "255.255.255.0") << ip << true;
    row("multicast, first", "224.0.0.1", "255.255.255.0") << ip << true;
    row("multicast, last", "239.255.255.254", "255.255.255.0") << ip << true;
    row("reserved", "240.0.0.1", "255.255.255.0") << ip << true;
    row("just below multicast", "223.255.255.1", "255.255.255.0") << none << false;
    row("network of a /24", "192.168.1.0", "255.255.255.0") << ip << true;
    row("broadcast of a /24", "192.168.1.255", "255.255.255.0") << ip << true;
    row("network of a /16", "172.16.0.0", "255.255.0.0") << ip << true;
    row("a .0 host of a /16", "172.16.1.0", "255.255.0.0") << none << false;
    row("broadcast of a /16", "172.16.255.255", "255.255.0.0") << ip << true;
    row("network of a /30", "10.0.0.4", "255.255.255.252") << ip << true;
    row("host of a /30", "10.0.0.5", "255.255.255.252") << none << false;
    // A /31 has two addresses, both usable, so the network and broadcast rule must not reach it;
    // the same goes for the single address of a /32.
    row("low end of a /31", "10.0.0.0", "255.255.255.254") << none << false;
    row("high end of a /31", "10.0.0.1", "255.255.255.254") << none << false;
    row("a /32", "10.0.0.7", "255.255.255.255") << none << false;
    row("a /0", "10.0.0.7", "0.0.0.0") << mask << true;
    row("mask with holes", "192.168.1.31", "255.0.255.0") << mask << true;
    // 253 is binary 11111101: a one follows the zero, so the ones do not form a single run from
    // the top.
    row("mask with its last bit apart", "192.168.1.31", "255.255.255.253") << mask << true;
    row("both wrong", "127.0.0.1", "0.255.255.255") << (mask + ip) << true;
    // A row above refuses this address by the document alone. Here the mask comes from the module,
    // so only the plan can tell, hence false.
    QTest::newRow("the module's mask makes it a broadcast")
        << QStringList{"eth.ip=192.168.1.255"} << ip << false;
    QTest::newRow("DHCP leaves the static address unused")
        << QStringList{"eth.dhcp=true", "eth.ip=0.0.0.0"} << none << false;
    QTest::newRow("a gateway outside stays a warning")
        << QStringList{"eth.gateway=10.9.9.1"} << none << false;
}

void TestRestorePlan::shouldRefuseAddressesNoModuleCanHave()
{
    QFETCH(QStringList, assignments);
    QFETCH(QStringList, refused);
    QFETCH(bool, refusedUnread);
    const ModuleConfig document = documentOf(assignments);
    const RestorePlan plan = RestorePlan::make(document, sampleConfig());
    QCOMPARE(errorPaths(plan.problems), refused);
    QCOMPARE(plan.canApply(), refused.isEmpty());
    // checkTogether gets the document without a module, so it finds just those errors whose fields
    // the document itself carries.
    QCOMPARE(ConfigProblem::anyError(ConfigValidator::checkTogether(document)), refusedUnread);
}

// A plan holds every field of the module it was made from: a second read
// that differs anywhere, secrets and the other server type's credentials
// included, makes it stale.
void TestRestorePlan::shouldTellWhetherASecondReadFoundTheSameModule_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same");
    QTest::newRow("nothing") << "" << true;
    // Under DHCP the address in use can change between two reads without anyone touching the
    // settings, so it does not count.
    QTest::newRow("the address in use (DHCP)") << "currentIp" << true;
    QTest::newRow("serial address") << "uart.address" << false;
    QTest::newRow("CAN rate") << "can.rateKbps" << false;
    QTest::newRow("gateway") << "eth.gateway" << false;
    QTest::newRow("network protocol code") << "eth.protocol" << false;
    QTest::newRow("password") << "mqtt.password" << false;
    QTest::newRow("Aliyun secret of a generic broker") << "mqtt.deviceSecret" << false;
    QTest::newRow("CAN block gone") << "can" << false;
    QTest::newRow("another unit") << "device.uid" << false;
}

// The name is matched to a branch that alters one field of a sample copy. A name without a branch
// leaves the copy unchanged, so a new row needs a branch here too.
void TestRestorePlan::shouldTellWhetherASecondReadFoundTheSameModule()
{
    QFETCH(QString, change);
    QFETCH(bool, same);
    ModuleConfig second = sampleConfig();
    if (change == QLatin1String("currentIp")) {
        second.device.currentIp = 0x2A01A8C0;
    } else if (change == QLatin1String("uart.address")) {
        second.uart->devAddr = 8;
    } else if (change == QLatin1String("can.rateKbps")) {
        second.can->baudKbps = 250;
    } else if (change == QLatin1String("eth.gateway")) {
        second.eth->gateway = 0xFE01A8C0;
    } else if (change == QLatin1String("eth.protocol")) {
        second.eth->ethProtocol = 4;
    } else if (change == QLatin1String("mqtt.password")) {
        second.mqtt->password = QStringLiteral("changed-by-someone");
    } else if (change == QLatin1String("mqtt.deviceSecret")) {
        second.mqtt->deviceSecret = QStringLiteral("aliyun-secret");
    } else if (change == QLatin1String("can")) {
        second.can.reset();
    } else if (change == QLatin1String("device.uid")) {
        second.device.uid = QStringLiteral("76543210fedcba9876543210");
    }
    QCOMPARE(ConfigDiff::sameModule(sampleConfig(), second), same);
    // Asked both ways round: the verdict must not depend on which read lacks the CAN block.
    QCOMPARE(ConfigDiff::sameModule(second, sampleConfig()), same);
}

// Runs on QCoreApplication without a display. The .moc include is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRestorePlan)
#include "tst_restoreplan.moc"
