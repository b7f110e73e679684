/*
 * Lists the recorded changes that pass a filter, or copies them into another history. take() turns
 * the parsed options into the filter, the output format and the copy target; run() then works from
 * those members alone, and an empty copy target selects listing. Results go to standard output as
 * a table, CSV or JSON, while failures and the note on waiting changes take other ways, so that a
 * redirected listing holds nothing but the listing.
 */
#include "historycommand.h"

#include "changehistory.h"
#include "commandparser.h"
#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "factwording.h"
#include "formatoption.h"
#include "prj/history/historycopy.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyoutbox.h"
#include "prj/history/historyserveraddress.h"
#include "prj/history/historystore.h"
#include "reportprinter.h"
#include "texttable.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char kSummary[] = "list the changes written to modules, or copy them into another history";

QString commandDescription()
{
    return QStringLiteral(
               "Lists what the window and confdevctl wrote to modules, oldest first, from the history\n"
               "both programs share (a file, or a team's PostgreSQL database): time (UTC), program, user,\n"
               "host, transport, module, block, the values before and after (secrets only as \"changed\"),\n"
               "the commit and the read-back. The history is read-only to this command: never created,\n"
               "converted or locked.\n\n"
               "--copy-to copies those changes into another history instead, a laptop's file into the\n"
               "team's database say, each with the id it was first recorded with: a change the target\n"
               "already holds is left as it is, so a copy made twice adds nothing the second time.\n\n") +
           QLatin1String(kHistoryFileHelp) +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl history --uid a41ca55897ee36281c054e72\n"
                          "  confdevctl history --since 2026-12-01 --format csv > changes.csv\n"
                          "  confdevctl --history /media/site-b/history.sqlite history\n"
                          "  confdevctl history --copy-to postgresql://anna@db.site/commissioning\n\n") +
           QLatin1String(kExitCodesHelp);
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

// The values as recorded (a JSON object per block) are objects for
// machines too; a side that was not read is null.
QJsonValue blockValues(const QString &recorded)
{
    // A default QJsonValue is null, which keeps "not read" apart from an empty object.
    if (recorded.isEmpty()) {
        return QJsonValue();
    }
    const QJsonDocument document = QJsonDocument::fromJson(recorded.toUtf8());
    // Text that does not parse as a JSON object is passed on as a string rather than dropped:
    // {"baud":9600} becomes an object, while a bare word or an array stays the text it was.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(recorded);
}

// Each row gives its cells in the order of the columns declared here, so a column added or moved
// needs the same change in the row. The before and after values are handed over a second time as
// JSON values, under the keys of their columns.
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
                     {QStringLiteral("readBack"), QStringLiteral("read-back")}},
                    QStringLiteral("changes"));
    for (const HistoryEntry &entry : entries) {
        table.addRow({entry.time.toString(Qt::ISODate), entry.program, entry.user, entry.host,
                      entry.transport, entry.uid, entry.model, entry.block, entry.before, entry.after,
                      entry.commitResult, entry.readBackResult},
                     {{QStringLiteral("before"), blockValues(entry.before)},
                      {QStringLiteral("after"), blockValues(entry.after)}});
    }
    table.print(Console::out(), format);
}

// "copied 12 change(s) to postgresql://anna@db.site/plant (3 already there)"
void printCopy(const HistoryCopy::Result &result, const QString &target, TextTable::Format format)
{
    // Both output forms name the target through shown(), as the usage error in take() does,
    // instead of printing the location as it is stored.
    const QString shown = HistoryLocation::shown(target);
    // The result counts the changes gone through and those added: 15 rows with 12 added leave 3
    // that the target already held.
    const int alreadyThere = result.rows - result.added;
    // The table format gets a sentence instead of a table of one row; CSV and JSON go on below to
    // the columns.
    if (format == TextTable::Format::Table) {
        Console::out() << "copied " << result.added << " change(s) to " << shown;
        if (alreadyThere > 0) {
            Console::out() << " (" << alreadyThere << " already there)";
        }
        Console::out() << '\n';
        Console::out().flush();
        return;
    }
    TextTable table({{QStringLiteral("to"), QStringLiteral("to")},
                     {QStringLiteral("changes"), QStringLiteral("changes")},
                     {QStringLiteral("copied"), QStringLiteral("copied")},
                     {QStringLiteral("alreadyThere"), QStringLiteral("already there")}},
                    QStringLiteral("copies"));
    // The counts go in twice, as text for the cells and as JSON numbers under the same keys.
    table.addRow(
        {shown, QString::number(result.rows), QString::number(result.added), QString::number(alreadyThere)},
        {{QStringLiteral("changes"), result.rows},
         {QStringLiteral("copied"), result.added},
         {QStringLiteral("alreadyThere"), alreadyThere}});
    table.print(Console::out(), format);
}

} // namespace

QString HistoryCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString HistoryCommand::description() const
{
    return commandDescription();
}

// The same option objects are used again in take() to look up the values, so an option has to be
// added here before it can be read there.
void HistoryCommand::declare(CommandParser &parser)
{
    parser.addOptions({uidOption, sinceOption, copyToOption});
    format.addTo(parser);
}

// Stops at the first option that cannot be used and leaves its message in error. Options read
// before it are already stored in the members by then, so run() is meant to follow only a true
// result.
bool HistoryCommand::take(const CommandParser &parsed, QString *error)
{
    if (!format.read(parsed, &printFormat, error)) {
        return false;
    }
    // A UID typed in capitals gives the same filter as one in small letters. Without --uid the
    // value, and so the filter's uid, is empty.
    filter.uid = parsed.parser().value(uidOption).toLower();
    // Without --since the filter keeps the starting value it was built with.
    if (parsed.parser().isSet(sinceOption)) {
        filter.since = sinceFrom(parsed.parser().value(sinceOption));
        if (!filter.since.isValid()) {
            *error = QStringLiteral("--since takes a date (2026-12-01) or a moment (2026-12-01T08:30:00Z)");
            return false;
        }
    }
    if (parsed.parser().isSet(copyToOption)) {
        // An empty location has to be refused here: run() takes an empty copyTarget as the request
        // to list, so it must not stand for a copy as well.
        if (parsed.parser().value(copyToOption).isEmpty()) {
            *error = QStringLiteral("--copy-to needs a history file or a postgresql:// address");
            return false;
        }
        // Resolved first, so that the comparison below and the copy in run() work on the same
        // location.
        copyTarget = HistoryLocation::resolve(parsed.parser().value(copyToOption));
        // Copying a history into itself is turned down as a usage error, before run() opens
        // anything.
        if (HistoryCopy::isSameHistory(ChangeHistory::path(), copyTarget)) {
            *error = QStringLiteral("--copy-to names the history being copied (%1): name another")
                         .arg(HistoryLocation::shown(copyTarget));
            return false;
        }
    }
    return true;
}

// Copying and listing exclude each other: a copy returns before the store is opened for listing.
// Both end with the file-unusable code when the history cannot be worked with, after a report on
// why.
int HistoryCommand::run()
{
    // The copy takes the same filter as the listing, so a listing with the same --uid and --since
    // shows beforehand which changes are meant.
    if (!copyTarget.isEmpty()) {
        const HistoryCopy::Result copied = HistoryCopy::copy(ChangeHistory::path(), copyTarget, filter);
        if (!copied.done) {
            ErrorReport::error(name(), FactWording::history(copied.failure));
            return ExitFileUnusable;
        }
        printCopy(copied, copyTarget, printFormat);
        return ExitDone;
    }
    // Reading never creates, converts or locks the file.
    HistoryStore store(ChangeHistory::path(), HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    // Nothing has been printed yet when the read fails, so a failure leaves standard output empty.
    if (!store.read(filter, &entries)) {
        ErrorReport::error(name(), FactWording::history(store.failure()));
        return ExitFileUnusable;
    }
    print(entries, printFormat);
    // Comes after the listing, which lacks these changes; the note does not alter the exit code.
    noteWaitingRows();
    return ExitDone;
}

// Rows a server could not take are not on it yet; reading does not send them.
void HistoryCommand::noteWaitingRows() const
{
    // An outbox matters only for a history on a server; with a history file there is nothing to
    // look up.
    if (!HistoryServerAddress::isServerAddress(ChangeHistory::path())) {
        return;
    }
    const HistoryOutbox outbox(ChangeHistory::outboxPath());
    const int waiting = outbox.waiting();
    if (waiting > 0) {
        // Goes to standard error, so that CSV or JSON on standard output can still be parsed.
        Console::err() << "confdevctl: note: " << waiting << " change(s) wait in " << outbox.path()
                       << " and are not on the server yet; the next confdevctl run that records a change "
                          "sends them\n";
        Console::err().flush();
    }
}
