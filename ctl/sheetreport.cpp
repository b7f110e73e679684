/*
 * Keeps a row for each module of a sheet, sets its result from how the module ended, and renders
 * the rows as a table or a CSV file. The constructor creates the rows in sheet order; applied(),
 * refused() and unread() find theirs by uid through a hash of indexes. They append their texts
 * without clearing earlier ones, so a module should be reported once. The reading methods work at
 * any time, also after an interrupted run.
 */
#include "sheetreport.h"

#include "factwording.h"

#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

struct ResultName
{
    SheetReport::Result result;
    const char *name;
};

// Each Result needs an entry, or resultName() gives an empty text. The names appear in the
// progress lines and in the CSV file.
const ResultName kResultNames[] = {
    {SheetReport::Result::Unchanged, "unchanged"}, {SheetReport::Result::Verified, "verified"},
    {SheetReport::Result::Mismatch, "mismatch"},   {SheetReport::Result::Failed, "failed"},
    {SheetReport::Result::NotFound, "not found"},  {SheetReport::Result::NotDone, "not done"},
};

// The order of the tests ranks the outcomes: a failure outweighs a mismatch, and either outweighs
// a verified block. When both tests pass, one Verified block is enough for Verified, and a report
// without blocks is Unchanged.
SheetReport::Result resultOf(const ApplyReport &report)
{
    if (report.anyFailed()) {
        return SheetReport::Result::Failed;
    }
    if (!report.allWentThrough()) {
        return SheetReport::Result::Mismatch;
    }
    for (const ApplyReport::Block &block : report.blocks) {
        if (block.outcome == ApplyReport::Outcome::Verified) {
            return SheetReport::Result::Verified;
        }
    }
    return SheetReport::Result::Unchanged;
}

// A mismatch counts as written, since the block was sent and only its read-back differs.
bool wasWritten(ApplyReport::Outcome outcome)
{
    return outcome == ApplyReport::Outcome::Verified || outcome == ApplyReport::Outcome::Mismatch;
}

} // namespace

SheetReport::SheetReport(const QVector<SheetPlan::Module> &modules)
{
    for (const SheetPlan::Module &module : modules) {
        Row row;
        row.uid = module.uid;
        // The first row of a uid keeps the index: for A, B, A the hash holds A at 0 and B at 1.
        // The index is taken before the append, so it is that of the row about to be added.
        if (!rowIndexOfUid.contains(module.uid)) {
            rowIndexOfUid.insert(module.uid, rows.size());
        }
        rows.append(row);
    }
}

// Null for a uid that is not in the sheet. The pointer stays valid because rows does not grow
// after the constructor.
SheetReport::Row *SheetReport::rowOf(const QString &uid)
{
    const auto index = rowIndexOfUid.constFind(uid);
    return index == rowIndexOfUid.cend() ? nullptr : &rows[index.value()];
}

SheetReport::Result SheetReport::applied(const QString &uid, const ApplyReport &report)
{
    // The row is used without a test for null, so the uid must be one of the sheet's.
    Row *row = rowOf(uid);
    row->result = resultOf(report);
    for (const ApplyReport::Block &block : report.blocks) {
        const QString name = configBlockName(block.block);
        if (wasWritten(block.outcome)) {
            row->blocksWritten << name;
        }
        for (const ConfigDiff::Difference &mismatch : block.mismatches) {
            // Left is the wanted value and right the one read back: 7 and 1 give "wanted 7, found
            // 1".
            row->differences << QStringLiteral("%1: wanted %2, found %3")
                                    .arg(mismatch.path(), mismatch.leftText(), mismatch.rightText());
        }
        const QString error = FactWording::blockError(block);
        if (!error.isEmpty()) {
            row->errors << name + QStringLiteral(": ") + error;
        }
    }
    // The restart only adds a text here; the result was settled above from the whole report.
    if (report.restart == ApplyReport::RestartOutcome::Failed) {
        row->errors << QStringLiteral("restart: ") + FactWording::failure(report.restartFailure);
    } else if (report.restart == ApplyReport::RestartOutcome::Skipped) {
        row->errors << QStringLiteral("restart skipped: not everything went through");
    }
    return row->result;
}

SheetReport::Result SheetReport::refused(const QString &uid, const QVector<ConfigProblem> &problems)
{
    Row *row = rowOf(uid);
    row->result = Result::Failed;
    for (const ConfigProblem &problem : problems) {
        row->errors << FactWording::problem(problem);
    }
    // Added even when problems is empty, so a refused row always has an error text.
    row->errors << QStringLiteral("nothing written");
    return row->result;
}

// Gone quiet since the search: not found. Any other failure of the read
// (an exception, a wrong signature) is a failure of the module.
SheetReport::Result SheetReport::unread(const QString &uid, const ExchangeFailure &failure)
{
    Row *row = rowOf(uid);
    row->result = failure.reason == ExchangeFailure::Reason::NoAnswer ? Result::NotFound : Result::Failed;
    row->errors << failure.text() + QStringLiteral(", nothing written");
    return row->result;
}

bool SheetReport::allWentThrough() const
{
    // A NotDone row makes this false, so an interrupted run does not pass; a sheet without rows
    // gives true.
    for (const Row &row : rows) {
        if (row.result != Result::Unchanged && row.result != Result::Verified) {
            return false;
        }
    }
    return true;
}

int SheetReport::count(Result result) const
{
    return static_cast<int>(
        std::count_if(rows.cbegin(), rows.cend(), [result](const Row &row) { return row.result == result; }));
}

TextTable SheetReport::table() const
{
    TextTable table({{QStringLiteral("uid"), QStringLiteral("uid")},
                     {QStringLiteral("result"), QStringLiteral("result")},
                     {QStringLiteral("blocksWritten"), QStringLiteral("blocks written")},
                     {QStringLiteral("differences"), QStringLiteral("differences after read-back")},
                     {QStringLiteral("error"), QStringLiteral("error")}});
    for (const Row &row : rows) {
        // The cells follow the column order above, and an empty list gives an empty cell.
        table.addRow({row.uid, resultName(row.result), row.blocksWritten.join(QLatin1Char(' ')),
                      row.differences.join(QStringLiteral("; ")), row.errors.join(QStringLiteral("; "))});
    }
    return table;
}

bool SheetReport::write(const QString &path, QString *error) const
{
    QString text;
    QTextStream stream(&text);
    // Built in memory and encoded by toUtf8(), so the file is UTF-8 whatever the locale.
    table().print(stream, TextTable::Format::Csv);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in an
    // earlier step leaves the old report in place. The chain stops at the first failing step,
    // whose reason errorString() gives.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString SheetReport::resultName(Result result)
{
    for (const ResultName &entry : kResultNames) {
        if (entry.result == result) {
            return QLatin1String(entry.name);
        }
    }
    return QString();
}
