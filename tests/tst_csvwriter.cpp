// The one CSV writer and its pair, the sheet reader: module-supplied text
// that a spreadsheet would take for a formula is written as text (a leading
// apostrophe), quoted where it must be, and whatever the tool wrote reads
// back as a sheet exactly as it was.
#include "prj/config/csvsheet.h"
#include "prj/config/csvwriter.h"
#include "ui/devicelistexport.h"

#include <QtTest>

namespace {

const char kUid[] = "a41ca55897ee36281c054e72";

} // namespace

class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void exportShouldWriteAFormulaLikeModelNameAsText_data();
    void exportShouldWriteAFormulaLikeModelNameAsText();
    void writtenCellsShouldReadBackAsTheyWere_data();
    void writtenCellsShouldReadBackAsTheyWere();
};

void TestCsvWriter::exportShouldWriteAFormulaLikeModelNameAsText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("written");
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
    QTest::newRow("carriage return, quoted") << "\r=1+1"
                                             << "\"'\r=1+1\"";
    QTest::newRow("formula with quotes and commas")
        << "=HYPERLINK(\"http://x.example\",\"open\")"
        << "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"open\"\")\"";
    QTest::newRow("apostrophes before a formula get one more") << "''=1+1"
                                                               << "'''=1+1";
    QTest::newRow("plain model") << "ZT-GW485-ETH"
                                 << "ZT-GW485-ETH";
    QTest::newRow("apostrophe before text stays alone") << "'ZT"
                                                        << "'ZT";
    QTest::newRow("formula sign inside") << "ZT=1+2"
                                         << "ZT=1+2";
    QTest::newRow("leading space") << " =1"
                                   << " =1";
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
    const QString rowStart = QLatin1String(kUid) + QLatin1Char(',') + written + QLatin1Char(',');
    QVERIFY2(text.contains(QLatin1String("\r\n") + rowStart), qPrintable(text));
    QCOMPARE(CsvWriter::cell(model), written);

    CsvSheet sheet;
    QString error;
    QVERIFY2(CsvSheet::parse(text.toUtf8(), &sheet, &error), qPrintable(error));
    QCOMPARE(sheet.rows().size(), 1);
    QCOMPARE(sheet.rows().constFirst().cells.at(1), model);
}

void TestCsvWriter::writtenCellsShouldReadBackAsTheyWere_data()
{
    QTest::addColumn<QString>("text");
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
    const QByteArray written =
        (CsvWriter::line({QStringLiteral("uid"), text, QStringLiteral("after")}, lineEnd) +
         CsvWriter::line({QLatin1String(kUid), text, QStringLiteral("x")}, lineEnd))
            .toUtf8();
    CsvSheet sheet;
    QString error;
    QVERIFY2(CsvSheet::parse(written, &sheet, &error), qPrintable(error));
    QCOMPARE(sheet.rows().size(), 1);
    QCOMPARE(sheet.rows().constFirst().cells, (QStringList{QLatin1String(kUid), text, QStringLiteral("x")}));
    QCOMPARE(sheet.header().at(1), text.trimmed());
}

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
