/*
 * Turns problems, configurations, differences and apply reports into console output. Messages are
 * written line by line to the error stream, while results are collected in a TextTable and printed
 * on the output stream. Difference and report rows carry two forms of the same data, the text of
 * the cells and typed values stored under keys, and machineValue() decides the typed ones.
 * exitCodeOf() prints nothing and reduces an apply report to the process exit code.
 */
#include "reportprinter.h"

#include "console.h"
#include "exitcode.h"
#include "prj/document/configfield.h"
#include "prj/document/ipv4text.h"
#include "factwording.h"

namespace {

// The restart as a row of the report: its outcome and why it failed.
QStringList restartRow(const ApplyReport &report)
{
    // NotAsked gives an empty list, which applyReport() takes as no row at all. The other outcomes
    // fill its three columns in order: block, outcome, detail.
    switch (report.restart) {
    case ApplyReport::RestartOutcome::NotAsked:
        return QStringList();
    case ApplyReport::RestartOutcome::Done:
        return {QStringLiteral("restart"), QStringLiteral("confirmed by the module"), QString()};
    case ApplyReport::RestartOutcome::Skipped:
        return {QStringLiteral("restart"), QStringLiteral("skipped"),
                QStringLiteral("not everything went through")};
    case ApplyReport::RestartOutcome::Failed:
        return {QStringLiteral("restart"), QStringLiteral("failed"),
                FactWording::failure(report.restartFailure)};
    }
    return QStringList();
}

// A side of a difference for machines: the file's own value (a number
// stays a number), a block's presence as true, a side without it null, and
// a secret only as the text people see.
QJsonValue machineValue(const ConfigDiff::Difference &difference, const QJsonValue &value,
                        const QString &text)
{
    // This test has to come first. A difference about a whole block has no field on either side,
    // so only the undefined value tells the side that lacks the block (null) from the side that
    // has it (true).
    if (value.isUndefined()) {
        return QJsonValue();
    }
    // Also keeps the null field pointer from being used below.
    if (!difference.field) {
        return true;
    }
    return difference.field->isSecret() ? QJsonValue(text) : value;
}

} // namespace

void ReportPrinter::problems(const QVector<ConfigProblem> &problems)
{
    for (const ConfigProblem &problem : problems) {
        Console::err() << (problem.severity == ConfigProblem::Severity::Error ? "error: " : "warning: ")
                       << Console::visible(FactWording::problem(problem)) << '\n';
    }
    Console::err().flush();
}

void ReportPrinter::notes(const QStringList &notes)
{
    for (const QString &note : notes) {
        Console::err() << "note: " << Console::visible(note) << '\n';
    }
    Console::err().flush();
}

void ReportPrinter::configuration(const ModuleConfig &config)
{
    TextTable table({{QStringLiteral("field"), QStringLiteral("field")},
                     {QStringLiteral("value"), QStringLiteral("value")}});
    table.addRow({QStringLiteral("device.model"), config.device.model});
    table.addRow({QStringLiteral("device.uid"), config.device.uid});
    table.addRow({QStringLiteral("device.mac"), macToText(config.device.mac)});
    table.addRow({QStringLiteral("device.interfaces"),
                  interfaceNames(config.device.interfaceMask).join(QLatin1Char(','))});
    // The address is stored with the device data but gets a row only when the configuration has an
    // eth block.
    if (config.eth) {
        table.addRow({QStringLiteral("device.currentIp"), ipv4ToText(config.device.currentIp)});
    }
    for (const ConfigField &field : ConfigField::all()) {
        // A field needs both: the configuration must hold it, and it must apply to this
        // configuration. Only then is its value read and shown.
        if (config.hasField(field.block(), field.path()) && field.appliesTo(config)) {
            table.addRow({field.path(), field.displayText(field.value(config))});
        }
    }
    table.print(Console::out(), TextTable::Format::Table);
}

void ReportPrinter::differences(const QVector<ConfigDiff::Difference> &differences, const QString &leftTitle,
                                const QString &rightTitle, TextTable::Format format)
{
    // The sentence is for the table form alone. Other formats go on with zero rows, so a program
    // reading them still gets output in the format it asked for.
    if (differences.isEmpty() && format == TextTable::Format::Table) {
        Console::out() << "no differences\n";
        Console::out().flush();
        return;
    }
    TextTable table({{QStringLiteral("field"), QStringLiteral("field")},
                     {QStringLiteral("left"), leftTitle},
                     {QStringLiteral("right"), rightTitle}},
                    QStringLiteral("differences"));
    for (const ConfigDiff::Difference &difference : differences) {
        const QString left = difference.leftText();
        const QString right = difference.rightText();
        // The second list gives typed values for the keys left and right. The texts are worked out
        // once and passed on, because machineValue() falls back to them for secrets.
        table.addRow({difference.path(), left, right},
                     {{QStringLiteral("left"), machineValue(difference, difference.left, left)},
                      {QStringLiteral("right"), machineValue(difference, difference.right, right)}});
    }
    table.print(Console::out(), format);
}

// For people a block's further mismatches leave its name out; machines get
// every row whole.
void ReportPrinter::applyReport(const ApplyReport &report, TextTable::Format format)
{
    TextTable table({{QStringLiteral("block"), QStringLiteral("block")},
                     {QStringLiteral("outcome"), QStringLiteral("outcome")},
                     {QStringLiteral("detail"), QStringLiteral("detail")}},
                    QStringLiteral("blocks"));
    const bool forPeople = format == TextTable::Format::Table;
    for (const ApplyReport::Block &block : report.blocks) {
        const QString name = configBlockName(block.block);
        const QString outcome = FactWording::outcome(block.outcome);
        // A block with no mismatches gets this single row with its error text, and the loop below
        // then adds nothing. A block with mismatches gets one row for each of them instead.
        if (block.mismatches.isEmpty()) {
            table.addRow({name, outcome, FactWording::blockError(block)});
        }
        for (int k = 0; k < block.mismatches.size(); ++k) {
            const ConfigDiff::Difference &mismatch = block.mismatches.at(k);
            // With three mismatches a table shows name and outcome at k = 0 and blanks at k = 1
            // and 2, while other formats repeat them in all three rows.
            const bool first = k == 0 || !forPeople;
            // In these differences the left side is what was to be written and the right side is
            // what the module was found to hold.
            const QString wanted = mismatch.leftText();
            const QString found = mismatch.rightText();
            // The three texts go in through one arg() call, so a "%2" inside a value is not
            // mistaken for a placeholder.
            table.addRow({first ? name : QString(), first ? outcome : QString(),
                          QStringLiteral("%1: wanted %2, found %3").arg(mismatch.path(), wanted, found)},
                         {{QStringLiteral("field"), mismatch.path()},
                          {QStringLiteral("wanted"), machineValue(mismatch, mismatch.left, wanted)},
                          {QStringLiteral("found"), machineValue(mismatch, mismatch.right, found)}});
        }
    }
    const QStringList restart = restartRow(report);
    if (!restart.isEmpty()) {
        table.addRow(restart);
    }
    table.print(Console::out(), format);
}

int ReportPrinter::exitCodeOf(const ApplyReport &report)
{
    // Failure is asked about first, so a report with both a failed block and a mismatch gives
    // ExitNotAnswering, not ExitDifferences.
    if (report.anyFailed()) {
        return ExitNotAnswering;
    }
    return report.allWentThrough() ? ExitDone : ExitDifferences;
}
