// A commissioning sheet checked against six modules the search found:
// each kind of problem told with its row and column, warnings that do not
// stop it, and the documents a good sheet makes.
#include "prj/document/configfield.h"
#include "prj/document/csvsheet.h"
#include "prj/document/sheetplan.h"
#include "ctl/factwording.h"

#include <QtTest>

namespace {

// The index is padded to two decimal digits, so uidOf(1) ends in "01" and each uid built here has
// 24 characters. Indexes from 1 to 99 keep that length.
QString uidOf(int index)
{
    return QStringLiteral("a41ca55897ee36281c054e%1").arg(index, 2, 10, QLatin1Char('0'));
}

// Module N: 10.0.0.(10+N)/24 behind 10.0.0.1, client id mN, CAN address N at 250 kbit/s.
ModuleConfig moduleNumber(int index)
{
    // Neighbouring indexes differ in uid, CAN address, IP address and client id, and share rate,
    // mask and gateway. A clash in a test therefore comes from the value that test puts in.
    ModuleConfig config;
    config.device.uid = uidOf(index);
    config.device.model = QStringLiteral("ZT-X");
    for (ConfigBlock block : {ConfigBlock::Can, ConfigBlock::Ethernet, ConfigBlock::Mqtt}) {
        config.addBlock(block);
    }
    const QVector<QPair<QString, QJsonValue>> values{
        {QStringLiteral("can.address"), index},
        {QStringLiteral("can.rateKbps"), 250},
        {QStringLiteral("eth.dhcp"), false},
        {QStringLiteral("eth.ip"), QStringLiteral("10.0.0.%1").arg(10 + index)},
        {QStringLiteral("eth.mask"), QStringLiteral("255.255.255.0")},
        {QStringLiteral("eth.gateway"), QStringLiteral("10.0.0.1")},
        {QStringLiteral("mqtt.serverType"), QStringLiteral("generic")},
        {QStringLiteral("mqtt.clientId"), QStringLiteral("m%1").arg(index)}};
    for (const auto &value : values) {
        // The result of find() is used without a check, so every path in the list above must be
        // one ConfigField knows.
        ConfigField::find(value.first)->setValue(config, value.second);
    }
    return config;
}

QMap<QString, ModuleConfig> sixModules()
{
    // The map is keyed by uid, and the zero-padded suffix makes key order equal module order.
    QMap<QString, ModuleConfig> found;
    for (int index = 1; index <= 6; ++index) {
        found.insert(uidOf(index), moduleNumber(index));
    }
    return found;
}

// Rows 2-6 for modules 1-5; "%1" in a cell stands for the uid of module N.
QByteArray sheetOf(const QStringList &rows)
{
    // The header is row 1 of the sheet, so rows[0] is told as row 2. There are four columns, which
    // is why each row carries three commas even where its cells are empty.
    return (QStringLiteral("uid,eth.ip,mqtt.clientId,can.address\n") + rows.join(QLatin1Char('\n')) +
            QLatin1Char('\n'))
        .toUtf8();
}

QStringList goodRows()
{
    return {uidOf(1) + ",10.0.0.111,line-1,", uidOf(2) + ",10.0.0.112,,", uidOf(3) + ",,line-3,",
            uidOf(4) + ",10.0.0.114,,", uidOf(5) + ",,,"};
}

// The index counts from 0 in goodRows(), so the replaced row is told as index + 2: withRow(3, ...)
// changes row 5.
QStringList withRow(int index, const QString &row)
{
    QStringList rows = goodRows();
    rows[index] = row;
    return rows;
}

// "error 3 eth.ip": the severity, the row and the column.
QString whereOf(const SheetPlan::Problem &problem)
{
    // The message text is left out here, so the data rows below stay valid when only the wording
    // changes.
    return QStringLiteral("%1 %2 %3")
        .arg(problem.severity == ConfigProblem::Severity::Error ? QStringLiteral("error")
                                                                : QStringLiteral("warning"))
        .arg(problem.row)
        .arg(problem.column);
}

} // namespace

class TestSheetPlan : public QObject
{
    Q_OBJECT

private slots:
    void shouldTellEveryProblemWithItsRowAndColumn_data();
    void shouldTellEveryProblemWithItsRowAndColumn();
    void everyDuplicateShouldBeToldInTheSheetsOrder();
    void aGoodSheetShouldGiveOneDocumentPerRow();
    void aModuleWrittenAloneShouldMeetTheSameRules_data();
    void aModuleWrittenAloneShouldMeetTheSameRules();
};

void TestSheetPlan::shouldTellEveryProblemWithItsRowAndColumn_data()
{
    QTest::addColumn<QByteArray>("sheet");
    // "error 3 eth.ip" / "warning 4 can.address"
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("good sheet") << sheetOf(goodRows()) << QStringList();
    QTest::newRow("duplicate IP inside the sheet")
        << sheetOf(withRow(1, uidOf(2) + ",10.0.0.111,,")) << QStringList{"error 3 eth.ip"};
    QTest::newRow("IP of the module not in the sheet")
        << sheetOf(withRow(0, uidOf(1) + ",10.0.0.16,,")) << QStringList{"error 2 eth.ip"};
    QTest::newRow("IP another module keeps")
        << sheetOf(withRow(3, uidOf(4) + ",10.0.0.15,,")) << QStringList{"error 6 eth.ip"};
    QTest::newRow("unknown uid") << sheetOf(withRow(2, "ffffffffffffffffffffffff,,,"))
                                 << QStringList{"error 4 uid"};
    QTest::newRow("bad value") << sheetOf(withRow(3, uidOf(4) + ",10.0.0.300,,"))
                               << QStringList{"error 5 eth.ip"};
    QTest::newRow("duplicate uid") << sheetOf(withRow(4, uidOf(1) + ",,,")) << QStringList{"error 6 uid"};
    QTest::newRow("same MQTT client id")
        << sheetOf(withRow(1, uidOf(2) + ",10.0.0.112,m6,")) << QStringList{"error 3 mqtt.clientId"};
    // A shared CAN address is a warning, unlike a shared IP address or client id, so this sheet
    // has no errors.
    QTest::newRow("same CAN address at the same rate")
        << sheetOf(withRow(4, uidOf(5) + ",,,6")) << QStringList{"warning 6 can.address"};
    QTest::newRow("gateway outside the subnet")
        << QByteArray("uid;eth.ip;eth.gateway\n") + (uidOf(1) + ";10.0.0.111;10.0.2.1\n").toUtf8()
        << QStringList{"warning 2 eth.gateway"};
    // A problem with a column belongs to the header, hence row 1.
    QTest::newRow("unknown column") << QByteArray("uid,eth.colour\n") + (uidOf(1) + ",red\n").toUtf8()
                                    << QStringList{"error 1 eth.colour"};
}

void TestSheetPlan::shouldTellEveryProblemWithItsRowAndColumn()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, expected);
    CsvSheet table;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(sheet, &table, &problem), qPrintable(FactWording::message(problem)));
    const SheetPlan plan = SheetPlan::make(table, sixModules());
    QStringList found;
    for (const SheetPlan::Problem &problem : plan.problems) {
        found << whereOf(problem);
        QVERIFY(!FactWording::message(problem).isEmpty());
    }
    // Comparing whole lists also catches an extra problem, a missing one or a changed order.
    QCOMPARE(found, expected);
    // Only entries starting with "error" may make hasErrors() true; a list of warnings alone, or
    // an empty one, must give false.
    QCOMPARE(plan.hasErrors(), expected.join(QLatin1Char(' ')).contains(QLatin1String("error")));
}

// Duplicates of every kind at once: uids (one three times), IP addresses
// and client ids among rows and against a module outside the sheet, CAN
// addresses, beside a bad value, an unknown uid and a gateway warning. The
// whole table, messages and order, is what apply prints.
void TestSheetPlan::everyDuplicateShouldBeToldInTheSheetsOrder()
{
    const QString unknown = QStringLiteral("ffffffffffffffffffffffff");
    const QByteArray sheet =
        (QStringLiteral("uid,eth.ip,eth.gateway,mqtt.clientId,can.address\n") +
         QStringList{uidOf(1) + ",10.0.0.16,,m6,", uidOf(2) + ",10.0.0.200,,dup,",
                     uidOf(3) + ",10.0.0.200,10.0.1.1,dup,6", uidOf(4) + ",10.0.0.300,,,", uidOf(5) + ",,,,1",
                     unknown + ",,,,", uidOf(4) + ",,,,", uidOf(4).toUpper() + ",10.0.0.99,,m99,"}
             .join(QLatin1Char('\n')))
            .toUtf8();
    CsvSheet table;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(sheet, &table, &problem), qPrintable(FactWording::message(problem)));
    const SheetPlan plan = SheetPlan::make(table, sixModules());
    QStringList found;
    for (const SheetPlan::Problem &problem : plan.problems) {
        found << whereOf(problem) + QStringLiteral(": ") + FactWording::message(problem);
    }
    const QString outside = QStringLiteral("module %1, not in the sheet").arg(uidOf(6));
    // Bad values and uid problems come first, row by row; then follow the clashes by kind: IP
    // addresses, client ids, CAN addresses, and at the end the gateway. Row 9 is told twice, once
    // for each earlier row with its uid. Row 6 clashes with row 2 because module 1 keeps CAN
    // address 1 through its empty cell.
    const QStringList expected{
        "error 5 eth.ip: \"10.0.0.300\" is not allowed (allowed: an IPv4 address such as 192.168.1.30)",
        "error 7 uid: module \"ffffffffffffffffffffffff\" not found by the search",
        "error 8 uid: uid already in row 5",
        "error 9 uid: uid already in row 5",
        "error 9 uid: uid already in row 8",
        "error 2 eth.ip: the same IP address as " + outside + " (10.0.0.16)",
        "error 4 eth.ip: the same IP address as row 3 (10.0.0.200)",
        "error 2 mqtt.clientId: the same MQTT client id as " + outside + " (m6)",
        "error 4 mqtt.clientId: the same MQTT client id as row 3 (dup)",
        "warning 4 can.address: the same CAN address as " + outside + " (6 at 250 kbit/s)",
        "warning 6 can.address: the same CAN address as row 2 (1 at 250 kbit/s)",
        "warning 4 eth.gateway: 10.0.1.1 is outside the module's subnet 10.0.0.200/255.255.255.0"};
    QCOMPARE(found, expected);
}

void TestSheetPlan::aGoodSheetShouldGiveOneDocumentPerRow()
{
    CsvSheet table;
    ConfigProblem problem;
    QVERIFY(CsvSheet::parse(sheetOf(goodRows()), &table, &problem));
    const SheetPlan plan = SheetPlan::make(table, sixModules());
    QCOMPARE(plan.modules.size(), 5);
    const SheetPlan::Module &first = plan.modules.at(0);
    QCOMPARE(first.row, 2);
    QCOMPARE(first.uid, uidOf(1));
    // Only filled cells create blocks: row 2 sets an IP address and a client id, and its empty
    // can.address leaves the Can block out.
    QCOMPARE(first.document.blocks(), (QVector<ConfigBlock>{ConfigBlock::Ethernet, ConfigBlock::Mqtt}));
    QCOMPARE(ConfigField::find("eth.ip")->value(first.document).toString(), QStringLiteral("10.0.0.111"));
    // The document holds what the sheet sets, not what the search found, so the mask known from
    // the module must not appear in it.
    QVERIFY(!first.document.hasField(ConfigBlock::Ethernet, QStringLiteral("eth.mask")));
    // An empty row sets nothing.
    QVERIFY(plan.modules.at(4).document.blocks().isEmpty());
}

// Module 2 as a restore or a set would leave it, against the six found.
void TestSheetPlan::aModuleWrittenAloneShouldMeetTheSameRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QStringList>("expected"); // "error eth.ip"
    QTest::addColumn<bool>("asksTheSegment");
    QTest::newRow("its own values") << "eth.ip" << QJsonValue("10.0.0.12") << QStringList() << false;
    QTest::newRow("a free IP") << "eth.ip" << QJsonValue("10.0.0.99") << QStringList() << true;
    QTest::newRow("the IP of another module")
        << "eth.ip" << QJsonValue("10.0.0.11") << QStringList{"error eth.ip"} << true;
    QTest::newRow("the client id of another module")
        << "mqtt.clientId" << QJsonValue("m1") << QStringList{"error mqtt.clientId"} << true;
    // The last column is false although the value changes: a new CAN address does not count for
    // changesUniqueValue(), while a new IP address or client id does.
    QTest::newRow("the CAN address of another module")
        << "can.address" << QJsonValue(1) << QStringList{"warning can.address"} << false;
}

void TestSheetPlan::aModuleWrittenAloneShouldMeetTheSameRules()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QStringList, expected);
    QFETCH(bool, asksTheSegment);
    // Starting from module 2 exactly as found means at most the one field under test differs.
    ModuleConfig after = moduleNumber(2);
    ConfigField::find(path)->setValue(after, value);
    QStringList found;
    for (const SheetPlan::Problem &problem : SheetPlan::conflictsOfOne(after, sixModules())) {
        found << QStringLiteral("%1 %2").arg(problem.severity == ConfigProblem::Severity::Error
                                                 ? QStringLiteral("error")
                                                 : QStringLiteral("warning"),
                                             problem.column);
        const QString message = FactWording::message(problem);
        // Each clashing value in the data belongs to module 1, so the message must name it. The
        // bracket follows the uid directly, without the "not in the sheet" of the sheet's own
        // messages.
        QVERIFY2(message.contains(QStringLiteral("as module %1 (").arg(uidOf(1))), qPrintable(message));
    }
    QCOMPARE(found, expected);
    // The first argument is the state before the write, the second the state after it.
    QCOMPARE(SheetPlan::changesUniqueValue(moduleNumber(2), after), asksTheSegment);
}

QTEST_GUILESS_MAIN(TestSheetPlan)
#include "tst_sheetplan.moc"
