// The one CSV writer and its pair, the sheet reader: module-supplied text
// that a spreadsheet would take for a formula is written as text (a leading
// apostrophe), quoted where it must be, and whatever the tool wrote reads
// back as a sheet exactly as it was.
#include "configsamples.h"

#include "prj/document/configfield.h"
#include "prj/document/csvsheet.h"
#include "prj/document/csvwriter.h"
#include "prj/document/restoreplan.h"
#include "prj/document/sheetplan.h"
#include "ctl/factwording.h"
#include "ui/devicelistexport.h"

#include <QtTest>

namespace {

// Has no character that needs an apostrophe or quotes, so a test can look for it in the written
// text as it stands.
const char kUid[] = "a41ca55897ee36281c054e72";

} // namespace

// QTest keeps column values in a QVariant, which needs the type declared before addColumn and
// QFETCH use it.
Q_DECLARE_METATYPE(ModuleConfig)

class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void exportShouldWriteAFormulaLikeModelNameAsText_data();
    void exportShouldWriteAFormulaLikeModelNameAsText();
    void writtenCellsShouldReadBackAsTheyWere_data();
    void writtenCellsShouldReadBackAsTheyWere();
    void exportedSheetShouldApplyAsTheModuleIs_data();
    void exportedSheetShouldApplyAsTheModuleIs();
    void exportedSheetShouldHoldNoSecret();
};

void TestCsvWriter::exportShouldWriteAFormulaLikeModelNameAsText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("written");
    // Neither the bar nor the inner apostrophes call for quotes; only the leading sign gets its
    // apostrophe.
    QTest::newRow("command formula") << "=cmd|'/c calc'!A"
                                     << "'=cmd|'/c calc'!A";
    QTest::newRow("plus") << "+1+cmd|' /C calc'!A0"
                          << "'+1+cmd|' /C calc'!A0";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@SUM(1+9)*cmd|' /C calc'!A0"
                        << "'@SUM(1+9)*cmd|' /C calc'!A0";
    QTest::newRow("tab") << "\t=1+1"
                         << "'\t=1+1";
    // The apostrophe is added first and the quotes go round the result, so it stands inside them.
    // A carriage return needs the quotes, whereas the tab above does not.
    QTest::newRow("carriage return, quoted") << "\r=1+1"
                                             << "\"'\r=1+1\"";
    QTest::newRow("formula with quotes and commas")
        << "=HYPERLINK(\"http://x.example\",\"open\")"
        << "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"open\"\")\"";
    // The reader drops one apostrophe before a formula's start, even if more stand there. Without
    // the extra one, ''=1+1 would come back as '=1+1.
    QTest::newRow("apostrophes before a formula get one more") << "''=1+1"
                                                               << "'''=1+1";
    QTest::newRow("plain model") << "ZT-GW485-ETH"
                                 << "ZT-GW485-ETH";
    // The reader leaves an apostrophe before ordinary text alone, so adding one here would change
    // the model's name.
    QTest::newRow("apostrophe before text stays alone") << "'ZT"
                                                        << "'ZT";
    QTest::newRow("formula sign inside") << "ZT=1+2"
                                         << "ZT=1+2";
    QTest::newRow("leading space") << " =1"
                                   << " =1";
    // The export separates with commas, but the reader also accepts semicolons as separator, so a
    // semicolon in a cell is quoted too.
    QTest::newRow("semicolon, quoted") << "ZT;2"
                                       << "\"ZT;2\"";
    QTest::newRow("empty") << ""
                           << "";
}

// Through the window's export, the file a user opens in a spreadsheet.
void TestCsvWriter::exportShouldWriteAFormulaLikeModelNameAsText()
{
    QFETCH(QString, model);
    QFETCH(QString, written);
    ModuleConfig module;
    module.device.uid = QLatin1String(kUid);
    module.device.model = model;
    const QString text = QString::fromUtf8(DeviceListExport::csv({module}));
    // The model is the second column. The comma after it proves that the cell ends there, with
    // nothing added behind the expected text.
    const QString rowStart = QLatin1String(kUid) + QLatin1Char(',') + written + QLatin1Char(',');
    // The line end in front ties the match to the start of a row below the header.
    QVERIFY2(text.contains(QLatin1String("\r\n") + rowStart), qPrintable(text));
    // The writer alone must give the same cell, so the export adds no escaping of its own.
    QCOMPARE(CsvWriter::cell(model), written);

    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(text.toUtf8(), &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(sheet.rows().size(), 1);
    // Reading takes the escaping off again: "=cmd..." was written with an apostrophe and must come
    // back without it.
    QCOMPARE(sheet.rows().constFirst().cells.at(1), model);
}

void TestCsvWriter::writtenCellsShouldReadBackAsTheyWere_data()
{
    QTest::addColumn<QString>("text");
    // Besides each formula start alone, the list has apostrophes before such starts and before
    // plain text, since the reader must drop the writer's apostrophe and keep the text's own.
    for (const char *text : {"=",
                             "+",
                             "-",
                             "@",
                             "\t",
                             "\r",
                             "\n",
                             "\r\n",
                             "'",
                             "''",
                             "'=",
                             "''=",
                             "'''-x",
                             "'-",
                             "'@",
                             "'\t",
                             "'\r",
                             "'abc",
                             "''abc",
                             "'=cmd|'/c calc'!A",
                             "=cmd|'/c calc'!A",
                             "-'",
                             "a'",
                             "a,b",
                             "a;b",
                             "\"",
                             "\"\"",
                             "\"=1\"",
                             "'\"",
                             " =x",
                             "x\r\n=y",
                             "",
                             "ZT-GW485-ETH"}) {
        // Control characters would garble the test's name, so they are percent-encoded: "\r\n" is
        // shown as %0D%0A. The listed signs stay readable, and the empty text gets a name of its
        // own.
        const QByteArray name = *text ? QByteArray(text).toPercentEncoding(" =+-@'\",;") : "empty";
        QTest::newRow(name.constData()) << QString::fromUtf8(text);
    }
    QTest::newRow("UTF-8 text") << QStringLiteral("=Straße 通讯");
    QTest::newRow("Latin-1 bytes as characters") << QStringLiteral("-\u00e9\u00ff");
}

void TestCsvWriter::writtenCellsShouldReadBackAsTheyWere()
{
    QFETCH(QString, text);
    const QString lineEnd = QStringLiteral("\r\n");
    // The text stands once as a header and once as a data cell, each time between two plain cells.
    // A missing quote would then show: "a,b" written bare would give four cells instead of three.
    // The lines are joined before encoding, as in a file.
    const QByteArray written =
        (CsvWriter::line({QStringLiteral("uid"), text, QStringLiteral("after")}, lineEnd) +
         CsvWriter::line({QLatin1String(kUid), text, QStringLiteral("x")}, lineEnd))
            .toUtf8();
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(written, &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(sheet.rows().size(), 1);
    // The extra parentheses keep the macro from taking the commas in the braces for its own
    // arguments.
    QCOMPARE(sheet.rows().constFirst().cells, (QStringList{QLatin1String(kUid), text, QStringLiteral("x")}));
    // Header cells are trimmed and data cells are not: " =x" reads back as "=x" in the header but
    // keeps its space in the row.
    QCOMPARE(sheet.header().at(1), text.trimmed());
}

void TestCsvWriter::exportedSheetShouldApplyAsTheModuleIs_data()
{
    QTest::addColumn<ModuleConfig>("module");
    QTest::newRow("every field") << sampleConfig();

    // The client ID needs doubled quotes, the user name begins with an apostrophe of its own, and
    // the topic joins a formula start, a semicolon and a line end in one cell.
    ModuleConfig formulas = sampleConfig();
    formulas.device.model = QStringLiteral("=cmd|'/c calc'!A");
    formulas.mqtt->clientId = QStringLiteral("=HYPERLINK(\"http://x.example\",\"open\")");
    formulas.mqtt->userName = QStringLiteral("'-1");
    formulas.mqtt->pubTopic = QStringLiteral("@up;\r\n+down");
    QTest::newRow("formula-like texts") << formulas;

    // The spaces at both ends of the topic and the control characters must survive, as any
    // trimming would show up as a change to the module.
    ModuleConfig latin1 = sampleConfig();
    latin1.mqtt->serverAddr = QStringLiteral("br\u00f6ker.\u00e9xample");
    latin1.mqtt->subTopic = QStringLiteral(" d\u00f8wn/\u0085\t\u0001 ");
    QTest::newRow("Latin-1 bytes, controls and spaces") << latin1;

    ModuleConfig aliyun = sampleConfig();
    aliyun.mqtt->mqttType = 1;
    aliyun.mqtt->productKey = QStringLiteral("a1B2c3");
    aliyun.mqtt->deviceName = QStringLiteral("line-7");
    aliyun.mqtt->deviceSecret = QStringLiteral("aliyun-secret");
    QTest::newRow("Aliyun server") << aliyun;

    // An empty text gives an empty cell, which must be read neither as an error nor as a change.
    ModuleConfig emptyTexts = sampleConfig();
    emptyTexts.mqtt->userName.clear();
    emptyTexts.mqtt->subTopic.clear();
    QTest::newRow("empty texts") << emptyTexts;

    // The columns of the removed blocks are still in the sheet, with empty cells, and those must
    // not count as settings for blocks the module lacks.
    ModuleConfig serialAndEthernet = sampleConfig();
    serialAndEthernet.removeBlock(ConfigBlock::Can);
    serialAndEthernet.removeBlock(ConfigBlock::Mqtt);
    QTest::newRow("serial and Ethernet only") << serialAndEthernet;

    // An address of 0 must be accepted while DHCP is on.
    ModuleConfig dhcp = sampleConfig();
    dhcp.eth->dhcp = 1;
    dhcp.eth->ipAddr = 0;
    QTest::newRow("DHCP") << dhcp;
}

// The sheet as `apply` reads it, against the module it came from: every
// row and column accepted, and nothing that would change.
void TestCsvWriter::exportedSheetShouldApplyAsTheModuleIs()
{
    QFETCH(ModuleConfig, module);
    const QByteArray bytes = DeviceListExport::csv({module}, DeviceListExport::Form::Sheet);
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(bytes, &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(sheet.header().constFirst(), QStringLiteral("uid"));
    QCOMPARE(sheet.rows().size(), 1);

    // The plan finds a row's module by its uid, so the present configuration is handed over under
    // that key.
    const SheetPlan plan = SheetPlan::make(sheet, {{module.device.uid, module}});
    // A problem of any kind fails the test here; the first one is reported with its column.
    for (const SheetPlan::Problem &problem : plan.problems) {
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(problem.column, FactWording::message(problem))));
    }
    QCOMPARE(plan.modules.size(), 1);
    // The document made from the row is compared with the very module it was exported from, so any
    // difference was brought in by the way through the sheet. Here only problems that are errors
    // fail the test.
    const RestorePlan modulePlan = RestorePlan::make(plan.modules.constFirst().document, module);
    QVERIFY(!ConfigProblem::anyError(modulePlan.problems));
    for (const ConfigDiff::Difference &difference : modulePlan.differences) {
        QFAIL(qPrintable(QStringLiteral("%1 would change").arg(difference.path())));
    }
    // Each field of the module's blocks has a cell, the secrets none.
    for (const ConfigField &field : ConfigField::all()) {
        // The index is -1 when the header lacks the field. The next check works both ways: a
        // missing ordinary field fails it, and so does a secret that has a column.
        const int column = sheet.header().indexOf(field.path());
        QCOMPARE(column >= 0, !field.isSecret());
        const bool hasValue = module.hasBlock(field.block()) && field.appliesTo(module) && !field.isSecret();
        // What is left here are columns of blocks the module lacks and of fields that do not apply
        // to it. They must be empty, or the sheet would show a value the module does not have.
        if (!hasValue && column >= 0) {
            QCOMPARE(sheet.rows().constFirst().cells.at(column), QString());
        }
    }
}

void TestCsvWriter::exportedSheetShouldHoldNoSecret()
{
    ModuleConfig generic = sampleConfig();
    ModuleConfig aliyun = sampleConfig();
    aliyun.device.uid = QLatin1String(kUid);
    aliyun.mqtt->mqttType = 1;
    aliyun.mqtt->deviceSecret = QStringLiteral("aliyun-secret");
    const QByteArray bytes = DeviceListExport::csv({generic, aliyun}, DeviceListExport::Form::Sheet);
    // The sample's password must not be empty, because a byte array contains the empty one and the
    // check would fail.
    QVERIFY(!bytes.contains(generic.mqtt->password.toUtf8()));
    QVERIFY(!bytes.contains("aliyun-secret"));
    // These two look for the field names, so a header for a secret fails even when its cells are
    // empty. The search minds case: "Secret" finds a name such as deviceSecret, while the value
    // "aliyun-secret" is left to the check above.
    QVERIFY(!bytes.contains("password"));
    QVERIFY(!bytes.contains("Secret"));
}

// Needs no display, as only a core application is created. The .moc include below has to stay,
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
