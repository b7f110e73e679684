/*
 * Turns the bytes of a CSV file into a header and data rows. parse decodes them as UTF-8, takes
 * the separator from the first line, then lets split walk the text once and hand finished records
 * to addRecord, which keeps the first non-blank one as the header and later ones as rows. The
 * first problem ends the reading, so after a failure the sheet may hold the rows read before it.
 */
#include "csvsheet.h"

#include "prj/document/csvwriter.h"

#include <QTextCodec>

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');
const QChar kSemicolon = QLatin1Char(';');
const QChar kReturn = QLatin1Char('\r');
const QChar kNewline = QLatin1Char('\n');

// An empty line, or a row of empty cells as spreadsheets save one.
bool isBlank(const QStringList &cells)
{
    for (const QString &cell : cells) {
        if (!cell.isEmpty()) {
            return false;
        }
    }
    return true;
}

ConfigProblem sheetProblem(ConfigProblem::Code code, const QStringList &arguments = {})
{
    return ConfigProblem{ConfigProblem::Severity::Error, QString(), code, arguments};
}

} // namespace

bool CsvSheet::parse(const QByteArray &bytes, CsvSheet *sheet, ConfigProblem *problem)
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Tested before the sheet is reset, so bytes refused here leave the caller's sheet as it was.
    if (state.invalidChars > 0) {
        *problem = sheetProblem(ConfigProblem::Code::NotUtf8Sheet);
        return false;
    }
    *sheet = CsvSheet();
    // The codec drops a leading byte-order mark already; a second one would be text.
    sheet->fieldSeparator = separatorOf(text);
    // split compares against fieldSeparator, so the separator has to be chosen first.
    if (!sheet->split(text, problem)) {
        return false;
    }
    // Blank records never become the header, so a file of nothing but empty lines or separators
    // ends here too.
    if (sheet->headerCells.isEmpty()) {
        *problem = sheetProblem(ConfigProblem::Code::EmptySheet);
        return false;
    }
    return true;
}

// The header's own separator: the one of the two it holds more of outside quotes.
QChar CsvSheet::separatorOf(const QString &text)
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const QChar character : text) {
        if (character == kQuote) {
            // A doubled quote inside a quoted field flips this twice and so changes nothing.
            quoted = !quoted;
        } else if (!quoted && (character == kNewline || character == kReturn)) {
            break;
        } else if (!quoted) {
            commas += character == kComma;
            semicolons += character == kSemicolon;
        }
    }
    // A tie, such as a header of one column with neither sign, falls to the comma.
    return semicolons > commas ? kSemicolon : kComma;
}

// One pass over the characters: a quoted field runs to the quote that is not
// doubled, whatever it holds (separators, line ends).
bool CsvSheet::split(const QString &text, ConfigProblem *problem)
{
    QStringList cells;
    QString field;
    bool quoted = false;
    bool closedQuote = false;
    int record = 1;
    const int length = text.size();
    for (int index = 0; index < length; ++index) {
        const QChar character = text.at(index);
        if (quoted) {
            if (character != kQuote) {
                field += character;
            } else if (index + 1 < length && text.at(index + 1) == kQuote) {
                field += kQuote;
                // Steps over the second quote of the pair, which would otherwise close the field.
                ++index;
            } else {
                quoted = false;
                closedQuote = true;
            }
        } else if (character == kQuote && field.isEmpty() && !closedQuote) {
            quoted = true;
        } else if (character == fieldSeparator) {
            cells << CsvWriter::textOfCell(field);
            field.clear();
            closedQuote = false;
        } else if (character == kNewline || character == kReturn) {
            if (character == kReturn && index + 1 < length && text.at(index + 1) == kNewline) {
                // Takes a return and newline as one line end; as two they would add a blank record
                // and shift the numbers in messages.
                ++index;
            }
            cells << CsvWriter::textOfCell(field);
            // The number rises for blank records as well, but not for a line end inside quotes.
            if (!addRecord(cells, record++, problem)) {
                return false;
            }
            cells.clear();
            field.clear();
            closedQuote = false;
        } else if (closedQuote) {
            *problem = sheetProblem(ConfigProblem::Code::TextAfterClosingQuote, {QString::number(record)});
            return false;
        } else {
            field += character;
        }
    }
    if (quoted) {
        *problem = sheetProblem(ConfigProblem::Code::QuoteNotClosed, {QString::number(record)});
        return false;
    }
    // The last record may lack a line end. When the text does end with one, this is a single empty
    // cell, which addRecord drops as blank.
    cells << CsvWriter::textOfCell(field);
    return addRecord(cells, record, problem);
}

bool CsvSheet::addRecord(const QStringList &cells, int number, ConfigProblem *problem)
{
    if (isBlank(cells)) {
        return true;
    }
    if (headerCells.isEmpty()) {
        for (const QString &cell : cells) {
            // Only header names are trimmed; data cells keep their spaces.
            headerCells << cell.trimmed();
        }
        return true;
    }
    if (cells.size() > headerCells.size()) {
        *problem = sheetProblem(
            ConfigProblem::Code::TooManyCells,
            {QString::number(number), QString::number(cells.size()), QString::number(headerCells.size())});
        return false;
    }
    Row row;
    row.number = number;
    row.cells = cells;
    // Fills a short row with empty cells, so a kept row has one cell for each header cell: three
    // cells under a header of five gain two.
    while (row.cells.size() < headerCells.size()) {
        row.cells << QString();
    }
    dataRows.append(row);
    return true;
}
