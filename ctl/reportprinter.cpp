#include "reportprinter.h"

#include "console.h"
#include "exitcode.h"
#include "prj/config/configfield.h"
#include "prj/config/ipv4text.h"

namespace {

QString restartText(const ApplyReport &report)
{
    switch (report.restart) {
    case ApplyReport::RestartOutcome::NotAsked:
        return QString();
    case ApplyReport::RestartOutcome::Done:
        return QStringLiteral("restart: confirmed by the module");
    case ApplyReport::RestartOutcome::Skipped:
        return QStringLiteral("restart: skipped, not everything went through");
    case ApplyReport::RestartOutcome::Failed:
        return QStringLiteral("restart: failed, ") + report.restartError;
    }
    return QString();
}

} // namespace

void ReportPrinter::error(const QString &command, const QString &message)
{
    Console::err() << "confdevctl " << command << ": " << message << '\n';
    Console::err().flush();
}

void ReportPrinter::problems(const QVector<ConfigProblem> &problems)
{
    for (const ConfigProblem &problem : problems) {
        Console::err() << (problem.severity == ConfigProblem::Severity::Error ? "error: " : "warning: ")
                       << problem.text() << '\n';
    }
    Console::err().flush();
}

void ReportPrinter::notes(const QStringList &notes)
{
    for (const QString &note : notes) {
        Console::err() << "note: " << note << '\n';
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
    if (config.eth) {
        table.addRow({QStringLiteral("device.currentIp"), ipv4ToText(config.device.currentIp)});
    }
    for (const ConfigField &field : ConfigField::all()) {
        if (config.hasField(field.block(), field.path()) && field.appliesTo(config)) {
            table.addRow({field.path(), field.displayText(field.value(config))});
        }
    }
    table.print(Console::out(), TextTable::Format::Table);
}

void ReportPrinter::differences(const QVector<ConfigDiff::Difference> &differences, const QString &leftTitle,
                                const QString &rightTitle, TextTable::Format format)
{
    if (differences.isEmpty() && format == TextTable::Format::Table) {
        Console::out() << "no differences\n";
        Console::out().flush();
        return;
    }
    TextTable table({{QStringLiteral("field"), QStringLiteral("field")},
                     {QStringLiteral("left"), leftTitle},
                     {QStringLiteral("right"), rightTitle}});
    for (const ConfigDiff::Difference &difference : differences) {
        table.addRow({difference.path(), difference.leftText(), difference.rightText()});
    }
    table.print(Console::out(), format);
}

void ReportPrinter::applyReport(const ApplyReport &report)
{
    TextTable table({{QStringLiteral("block"), QStringLiteral("block")},
                     {QStringLiteral("outcome"), QStringLiteral("outcome")},
                     {QStringLiteral("detail"), QStringLiteral("detail")}});
    for (const ApplyReport::Block &block : report.blocks) {
        const QString name = configBlockName(block.block);
        const QString outcome = ApplyReport::outcomeName(block.outcome);
        if (block.outcome == ApplyReport::Outcome::Failed) {
            table.addRow({name, outcome, block.error});
            continue;
        }
        table.addRow({name, outcome, QString()});
        for (const ConfigDiff::Difference &mismatch : block.mismatches) {
            table.addRow({QString(), QString(),
                          QStringLiteral("%1: wanted %2, found %3")
                              .arg(mismatch.path(), mismatch.leftText(), mismatch.rightText())});
        }
    }
    table.print(Console::out(), TextTable::Format::Table);
    const QString restart = restartText(report);
    if (!restart.isEmpty()) {
        Console::out() << restart << '\n';
        Console::out().flush();
    }
}

int ReportPrinter::exitCodeOf(const ApplyReport &report)
{
    if (report.anyFailed()) {
        return ExitNotAnswering;
    }
    return report.allWentThrough() ? ExitDone : ExitDifferences;
}
