#include "historycommand.h"

#include "changehistory.h"
#include "commandparser.h"
#include "console.h"
#include "exitcode.h"
#include "factwording.h"
#include "formatoption.h"
#include "prj/history/historystore.h"
#include "reportprinter.h"
#include "texttable.h"

namespace {

const char kSummary[] = "list the changes written to modules (history.sqlite)";

QString description()
{
    return QStringLiteral(
               "Lists what the window and confdevctl wrote to modules, oldest first, from the history\n"
               "file both programs share: time (UTC), program, user, host, transport, module, block, the\n"
               "values before and after (secrets only as \"changed\"), the commit and the read-back.\n"
               "The file is read-only to this command: never created, converted or locked.\n\n") +
           QLatin1String(kHistoryFileHelp) +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl history --uid a41ca55897ee36281c054e72\n"
                          "  confdevctl history --since 2026-12-01 --format csv > changes.csv\n"
                          "  confdevctl --history /media/site-b/history.sqlite history\n\n") +
           QLatin1String(kExitCodesHelp) + QStringLiteral(" The history file cannot be opened: 5.");
}

// A day (from its start) or a moment; either read as UTC.
QDateTime sinceFrom(const QString &text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid()) {
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    }
    QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (moment.isValid() && moment.timeSpec() == Qt::LocalTime) {
        moment.setTimeSpec(Qt::UTC);
    }
    return moment;
}

void print(const QVector<HistoryEntry> &entries, TextTable::Format format)
{
    TextTable table({{QStringLiteral("time"), QStringLiteral("time (UTC)")},
                     {QStringLiteral("program"), QStringLiteral("program")},
                     {QStringLiteral("user"), QStringLiteral("user")},
                     {QStringLiteral("host"), QStringLiteral("host")},
                     {QStringLiteral("transport"), QStringLiteral("transport")},
                     {QStringLiteral("uid"), QStringLiteral("uid")},
                     {QStringLiteral("model"), QStringLiteral("model")},
                     {QStringLiteral("block"), QStringLiteral("block")},
                     {QStringLiteral("before"), QStringLiteral("before")},
                     {QStringLiteral("after"), QStringLiteral("after")},
                     {QStringLiteral("commit"), QStringLiteral("commit")},
                     {QStringLiteral("readBack"), QStringLiteral("read-back")}});
    for (const HistoryEntry &entry : entries) {
        table.addRow({entry.time.toString(Qt::ISODate), entry.program, entry.user, entry.host,
                      entry.transport, entry.uid, entry.model, entry.block, entry.before, entry.after,
                      entry.commitResult, entry.readBackResult});
    }
    table.print(Console::out(), format);
}

} // namespace

QString HistoryCommand::summary() const
{
    return QLatin1String(kSummary);
}

int HistoryCommand::run(const QStringList &arguments)
{
    CommandParser command(name(), description());
    const QCommandLineOption uidOption(QStringLiteral("uid"), QStringLiteral("Only this module."),
                                       QStringLiteral("UID"));
    const QCommandLineOption sinceOption(QStringLiteral("since"),
                                         QStringLiteral("Only changes from this day or moment on (UTC)."),
                                         QStringLiteral("DATE"));
    command.parser().addOption(uidOption);
    command.parser().addOption(sinceOption);
    const FormatOption format({QStringLiteral("table"), QStringLiteral("csv"), QStringLiteral("json")});
    format.addTo(command);
    TextTable::Format printFormat = TextTable::Format::Table;
    int result = command.parse(arguments);
    if (result < 0) {
        result = format.read(command, &printFormat);
    }
    if (result >= 0) {
        return result;
    }
    HistoryFilter filter;
    filter.uid = command.parser().value(uidOption).toLower();
    if (command.parser().isSet(sinceOption)) {
        filter.since = sinceFrom(command.parser().value(sinceOption));
        if (!filter.since.isValid()) {
            return command.usageError(QStringLiteral("--since takes a date (2026-12-01) or a moment "
                                                     "(2026-12-01T08:30:00Z)"));
        }
    }
    // Reading never creates, converts or locks the file.
    HistoryStore store(ChangeHistory::path(), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    if (!store.read(filter, &entries)) {
        ReportPrinter::error(name(), FactWording::history(store.failure()));
        return ExitPortUnavailable;
    }
    print(entries, printFormat);
    return ExitDone;
}
