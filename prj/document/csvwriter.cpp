#include "csvwriter.h"

namespace {

const QChar kApostrophe = QLatin1Char('\'');
const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');

// What a spreadsheet takes as the start of a formula (the tab and the
// carriage return: some spreadsheets drop them and read what follows).
bool startsFormula(QChar character)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    return starts.contains(character);
}

// Apostrophes, none or more, then the start of a formula.
bool formulaAfterApostrophes(const QString &text)
{
    int index = 0;
    while (index < text.size() && text.at(index) == kApostrophe) {
        ++index;
    }
    return index < text.size() && startsFormula(text.at(index));
}

bool needsQuotes(const QString &text)
{
    for (const QChar character : text) {
        if (character == kComma || character == QLatin1Char(';') || character == kQuote ||
            character == QLatin1Char('\n') || character == QLatin1Char('\r')) {
            return true;
        }
    }
    return false;
}

} // namespace

QString CsvWriter::line(const QStringList &cells, const QString &lineEnd)
{
    QString record;
    for (int index = 0; index < cells.size(); ++index) {
        if (index > 0) {
            record += kComma;
        }
        record += cell(cells.at(index));
    }
    return record + lineEnd;
}

QString CsvWriter::cell(const QString &text)
{
    const QString neutralised = formulaAfterApostrophes(text) ? kApostrophe + text : text;
    if (!needsQuotes(neutralised)) {
        return neutralised;
    }
    QString quoted = neutralised;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

QString CsvWriter::textOfCell(const QString &field)
{
    return field.startsWith(kApostrophe) && formulaAfterApostrophes(field) ? field.mid(1) : field;
}
