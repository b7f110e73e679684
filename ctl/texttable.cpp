/*
 * Collects rows and prints them in one of three formats. addRow() stores a row's texts and its
 * JSON values in two lists that share one index. The table and the CSV use the texts alone, while
 * the JSON merges both. Printing leaves the rows as they are, so they can be printed again in
 * another format.
 */
#include "texttable.h"

#include "console.h"
#include "prj/document/csvwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const int kColumnGap = 2;

} // namespace

TextTable::TextTable(const QVector<Column> &columns, const QString &listName)
    : columns(columns), listName(listName)
{
}

void TextTable::addRow(const QStringList &cells, const QJsonObject &values)
{
    rows.append(cells);
    rowValues.append(values);
}

void TextTable::print(QTextStream &stream, Format format) const
{
    switch (format) {
    case Format::Table:
        printTable(stream);
        break;
    case Format::Json:
        printJson(stream);
        break;
    case Format::Csv:
        printCsv(stream);
        break;
    }
    // Without this the text could stay in the stream's buffer after print() returns.
    stream.flush();
}

// Cells hold what modules sent: shown with their control characters
// spelled out, so that none reaches the terminal.
void TextTable::printTable(QTextStream &stream) const
{
    // The widths are measured on the spelled-out texts, which can be longer than the stored cells.
    QVector<QStringList> shownRows;
    shownRows.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList shown;
        shown.reserve(row.size());
        for (const QString &cell : row) {
            shown << Console::visible(cell);
        }
        shownRows.append(shown);
    }
    QVector<int> widths;
    for (const Column &column : columns) {
        widths.append(column.title.size());
    }
    for (const QStringList &row : qAsConst(shownRows)) {
        // A short row leaves the remaining widths alone; cells beyond the last column are neither
        // measured nor printed.
        for (int k = 0; k < widths.size() && k < row.size(); ++k) {
            widths[k] = qMax(widths.at(k), row.at(k).size());
        }
    }
    auto printLine = [&stream, &widths](const QStringList &cells) {
        QString line;
        for (int k = 0; k < widths.size(); ++k) {
            const QString cell = cells.value(k);
            // A column 4 wide is padded to 6, so "ab" gets four spaces; the last column gets none.
            line += k + 1 < widths.size() ? cell.leftJustified(widths.at(k) + kColumnGap) : cell;
        }
        // The last cell may be empty: no padding trails the line.
        while (line.endsWith(QLatin1Char(' '))) {
            line.chop(1);
        }
        stream << line << '\n';
    };
    QStringList titles;
    for (const Column &column : columns) {
        titles << column.title;
    }
    printLine(titles);
    for (const QStringList &row : qAsConst(shownRows)) {
        printLine(row);
    }
}

void TextTable::printJson(QTextStream &stream) const
{
    QJsonArray array;
    for (int r = 0; r < rows.size(); ++r) {
        // A copy for the cells to fill up. The row's own value wins: with {"baud": 9600} the
        // number stays, without it the cell's text "9600" goes in.
        QJsonObject object = rowValues.at(r);
        for (int k = 0; k < columns.size(); ++k) {
            if (!object.contains(columns.at(k).key)) {
                object.insert(columns.at(k).key, rows.at(r).value(k));
            }
        }
        array.append(object);
    }
    const QJsonObject document{{QStringLiteral("format"), kJsonFormat}, {listName, array}};
    // toJson() gives UTF-8 bytes; they are decoded here because the stream applies its own
    // encoding.
    stream << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void TextTable::printCsv(QTextStream &stream) const
{
    QStringList keys;
    for (const Column &column : columns) {
        keys << column.key;
    }
    const QString lineEnd = QStringLiteral("\n");
    stream << CsvWriter::line(keys, lineEnd);
    for (const QStringList &row : rows) {
        stream << CsvWriter::line(row, lineEnd);
    }
}

bool TextTable::formatFromName(const QString &name, const QStringList &allowed, Format *format)
{
    // An allowed name other than json and csv becomes Table below, so the list must hold no names
    // but those of the three formats.
    if (!allowed.contains(name)) {
        return false;
    }
    *format = name == QLatin1String("json")  ? Format::Json
              : name == QLatin1String("csv") ? Format::Csv
                                             : Format::Table;
    return true;
}
