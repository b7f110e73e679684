// Sheets as spreadsheets save them: byte-order mark or none, comma or
// semicolon, quoted cells with separators, quotes and line ends inside,
// CRLF or LF, blank rows; and what is not such a table.
#include "ctl/factwording.h"
#include "prj/document/csvsheet.h"

#include <QtTest>

// Each test slot runs once for every row of the _data slot that bears its name. One pair covers
// bytes that must parse, the other bytes that must be refused with a given message.
class TestCsvSheet : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadTheCellsAsTheSpreadsheetHasThem_data();
    void shouldReadTheCellsAsTheSpreadsheetHasThem();
    void shouldRefuseWhatIsNoSheet_data();
    void shouldRefuseWhatIsNoSheet();
};

void TestCsvSheet::shouldReadTheCellsAsTheSpreadsheetHasThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("header");
    // Each row's number, then its cells, joined with '|'.
    QTest::addColumn<QStringList>("rows");
    // Row numbers count the header as row 1, so the first data row is 2.
    QTest::newRow("comma, LF") << QByteArray("uid,eth.ip\nab,10.0.0.1\ncd,10.0.0.2\n") << ","
                               << QStringList{"uid", "eth.ip"}
                               << QStringList{"2|ab|10.0.0.1", "3|cd|10.0.0.2"};
    // The mark must not stick to the first header cell, or "uid" would not match. The semicolon
    // inside the quotes does not split "line;7".
    QTest::newRow("semicolon, CRLF, byte-order mark")
        << QByteArray("\xEF\xBB\xBFuid;eth.ip;mqtt.clientId\r\nab;10.0.0.1;\"line;7\"\r\n") << ";"
        << QStringList{"uid", "eth.ip", "mqtt.clientId"} << QStringList{"2|ab|10.0.0.1|line;7"};
    // A doubled quote stands for one. The CRLF inside the quotes stays in the cell and does not
    // start a row, so "cd" is row 3 although it stands on the fourth line of text.
    QTest::newRow("quoted quote and line end")
        << QByteArray("uid,mqtt.clientId\r\n\"ab\",\"say \"\"hi\"\"\r\nthere\"\r\ncd,x\r\n") << ","
        << QStringList{"uid", "mqtt.clientId"} << QStringList{"2|ab|say \"hi\"\r\nthere", "3|cd|x"};
    // A short row is filled up to the header's width: "cd" alone becomes "cd" and two empty cells,
    // joined as "3|cd||".
    QTest::newRow("empty cells and short row")
        << QByteArray("uid,eth.ip,can.address\nab,,5\ncd\n") << ","
        << QStringList{"uid", "eth.ip", "can.address"} << QStringList{"2|ab||5", "3|cd||"};
    // Row 2 has no text and row 3 only a separator. Both are left out but still counted, so "ab"
    // is row 4. The last row needs no line end.
    QTest::newRow("blank rows skipped, numbers kept")
        << QByteArray("uid;eth.ip\n\n;\nab;10.0.0.1") << ";" << QStringList{"uid", "eth.ip"}
        << QStringList{"4|ab|10.0.0.1"};
    QTest::newRow("comma in a quoted header does not decide")
        << QByteArray("\"u,i,d\";x\nab;1\n") << ";" << QStringList{"u,i,d", "x"} << QStringList{"2|ab|1"};
    // One apostrophe goes, and only before a formula's start: ''@x becomes '@x, while 'abc and a
    // lone ' stay whole.
    QTest::newRow("apostrophe before a formula's start dropped, other apostrophes kept")
        << QByteArray("uid,a,b,c,d,e,f\nab,'=1+1,'-5,''@x,\"'\t\",'abc,'\n") << ","
        << QStringList{"uid", "a", "b", "c", "d", "e", "f"} << QStringList{"2|ab|=1+1|-5|'@x|\t|'abc|'"};
    // The literal is split because a hex escape takes every hex digit after it, the "e" included.
    QTest::newRow("UTF-8 text") << QByteArray("uid,mqtt.clientId\nab,Stra\xC3\x9F"
                                              "e\n")
                                << "," << QStringList{"uid", "mqtt.clientId"}
                                << QStringList{QStringLiteral("2|ab|Straße")};
}

void TestCsvSheet::shouldReadTheCellsAsTheSpreadsheetHasThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(bytes, &sheet, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(QString(sheet.separator()), separator);
    QCOMPARE(sheet.header(), header);
    QStringList found;
    for (const CsvSheet::Row &row : sheet.rows()) {
        found << QString::number(row.number) + QLatin1Char('|') + row.cells.join(QLatin1Char('|'));
    }
    QCOMPARE(found, rows);
}

void TestCsvSheet::shouldRefuseWhatIsNoSheet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("empty") << QByteArray() << "the sheet is empty";
    // In UTF-8 the byte DF opens a two-byte character, and "e" cannot be its second byte.
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("uid,x\nab,Stra\xDF"
                                                      "e\n")
                                        << "not UTF-8";
    // The open quote swallows the rest of the input, "cd" included, yet the message names row 2,
    // where the quote began.
    QTest::newRow("quote not closed")
        << QByteArray("uid,x\nab,\"open\ncd,1\n") << "row 2: a quote is not closed";
    QTest::newRow("text after a closing quote")
        << QByteArray("uid,x\n\"ab\"c,1\n") << "row 2: text after a closing quote";
    // Too few cells are filled up, but a cell too many has no header to belong to.
    QTest::newRow("more cells than the header")
        << QByteArray("uid,x\nab,1,2\n") << "row 2: 3 cells, the header has 2";
}

void TestCsvSheet::shouldRefuseWhatIsNoSheet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expectedError);
    CsvSheet sheet;
    ConfigProblem problem;
    QVERIFY(!CsvSheet::parse(bytes, &sheet, &problem));
    // The words the command line prints for it.
    const QString error = FactWording::message(problem);
    QVERIFY2(error.contains(expectedError), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCsvSheet)
#include "tst_csvsheet.moc"
