// Any bytes as a commissioning sheet, as a spreadsheet or a hand might
// save one. A sheet that is refused says why; one that is accepted has as
// many cells in each row as in its header, rows numbered upward from 2, and
// its checks (no module found) name only the header or its own rows, with
// an error for every sheet that has rows. The same bytes, cut into cells at
// each 0x1F, written by CsvWriter and read back as a sheet, give each
// cell's text exactly.
#include "prj/document/csvsheet.h"
#include "prj/document/csvwriter.h"
#include "prj/document/sheetplan.h"

#include <QSet>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const int kHeaderRow = 1;

bool rowsWellFormed(const CsvSheet &sheet, QSet<int> *numbers)
{
    int previous = kHeaderRow;
    for (const CsvSheet::Row &row : sheet.rows()) {
        if (row.number <= previous || row.cells.size() != sheet.header().size()) {
            return false;
        }
        previous = row.number;
        numbers->insert(row.number);
    }
    return true;
}

void checkRoundTrip(const QByteArray &bytes)
{
    // A first cell of its own: a row of empty cells would be skipped as blank.
    QStringList cells{QStringLiteral("row")};
    for (const QByteArray &part : bytes.split('\x1f')) {
        cells << QString::fromUtf8(part);
    }
    QStringList header;
    for (int column = 0; column < cells.size(); ++column) {
        header << QStringLiteral("c%1").arg(column);
    }
    const QByteArray written =
        (CsvWriter::line(header, QStringLiteral("\r\n")) + CsvWriter::line(cells, QStringLiteral("\n")))
            .toUtf8();
    CsvSheet sheet;
    ConfigProblem problem;
    if (!CsvSheet::parse(written, &sheet, &problem) || sheet.rows().size() != 1 ||
        sheet.rows().constFirst().cells != cells) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    checkRoundTrip(bytes);
    CsvSheet sheet;
    ConfigProblem problem;
    if (!CsvSheet::parse(bytes, &sheet, &problem)) {
        // A refusal always says which of the sheet's faults it is.
        const QVector<ConfigProblem::Code> sheetFaults{
            ConfigProblem::Code::NotUtf8Sheet, ConfigProblem::Code::EmptySheet,
            ConfigProblem::Code::TextAfterClosingQuote, ConfigProblem::Code::QuoteNotClosed,
            ConfigProblem::Code::TooManyCells};
        if (!sheetFaults.contains(problem.code)) {
            std::abort();
        }
        return 0;
    }
    QSet<int> numbers{kHeaderRow};
    if (!rowsWellFormed(sheet, &numbers)) {
        std::abort();
    }
    const SheetPlan plan = SheetPlan::make(sheet, {});
    for (const SheetPlan::Problem &problem : plan.problems) {
        if (!numbers.contains(problem.row)) {
            std::abort();
        }
    }
    if (!sheet.rows().isEmpty() && !plan.hasErrors()) {
        std::abort();
    }
    return 0;
}
