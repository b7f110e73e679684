/*
 * Prepares change histories and records the state of the folder they lie in. writeFirstVersion()
 * works in two stages: a HistoryStore limited to the first schema step sets up the location, then
 * a separate Qt connection inserts the rows with plain SQL. folderState() turns a folder into
 * lines that can be compared before and after a read.
 */
#include "historyfixtures.h"

#include "prj/history/historyschema.h"
#include "prj/history/historyserveraddress.h"
#include "prj/history/historystore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const char kConnection[] = "first-version";

QString quoted(const QString &text)
{
    // A quote inside the text is doubled: O'Brien becomes 'O''Brien'. The copy is needed because
    // replace() changes the string it is called on.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The rows as that program inserted them: every column but the id.
QString insertStatement(const QVector<HistoryEntry> &entries)
{
    QStringList rows;
    for (const HistoryEntry &entry : entries) {
        QStringList values;
        // The twelve values must stay in the order of the column list below. At least one entry is
        // needed, since VALUES with no row is not valid SQL and writeFirstVersion() would return
        // false.
        for (const QString &value :
             {entry.time.toUTC().toString(Qt::ISODateWithMs), entry.program, entry.user, entry.host,
              entry.transport, entry.uid, entry.model, entry.block, entry.before, entry.after,
              entry.commitResult, entry.readBackResult}) {
            values << quoted(value);
        }
        rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // "user" stands in quotes because it is a reserved word in PostgreSQL.
    return QStringLiteral("INSERT INTO changes (time, program, \"user\", host, transport, uid, model, block, "
                          "value_before, value_after, commit_result, read_back_result) VALUES ") +
           rows.join(QStringLiteral(", "));
}

} // namespace

bool HistoryFixtures::writeFirstVersion(const QString &location, const QVector<HistoryEntry> &entries)
{
    HistorySchema firstVersion;
    firstVersion.addStep(HistorySchema::current().step(1));
    {
        // The store lives only in this block, so it is gone before the second connection opens.
        // The insert needs the table to exist by then.
        HistoryStore store(location, HistoryStore::Access::ReadWrite, firstVersion);
        if (!store.record({})) {
            return false;
        }
    }
    bool written = false;
    {
        const bool onServer = HistoryServerAddress::isServerAddress(location);
        // The database and the query stay inside this block: Qt requires that no object still uses
        // a connection when removeDatabase() is called.
        QSqlDatabase database = QSqlDatabase::addDatabase(
            onServer ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        if (onServer) {
            HistoryServerAddress::parse(location).configure(&database);
        } else {
            database.setDatabaseName(location);
        }
        QSqlQuery query(database);
        written = database.open() && query.exec(insertStatement(entries));
        if (!written) {
            // Either the open or the insert may have failed, so both error texts are printed.
            qWarning("%s", qPrintable(query.lastError().text() + database.lastError().text()));
        }
        query.finish();
        database.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    return written;
}

QStringList HistoryFixtures::folderState(const QString &folder)
{
    QStringList state;
    const QDir dir(folder);
    // Sorting by name makes two states comparable line by line. Hidden files count, subfolders do
    // not, and a file that was added or removed changes the list.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            // One unreadable file replaces the whole list, so the result cannot match a complete
            // state.
            return {QStringLiteral("unreadable ") + info.fileName()};
        }
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.fileName(), QString::number(info.lastModified().toMSecsSinceEpoch()),
                          QString::fromLatin1(
                              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()));
    }
    return state;
}

HistoryEntry HistoryFixtures::entry(const QString &uid, const QDateTime &time, const QString &block)
{
    HistoryEntry entry = HistoryEntry::stamped(QStringLiteral("command line"));
    // The given time replaces the stamped one, which lets a test choose the order of its rows.
    // Fields not set here keep what stamped() put in them.
    entry.time = time;
    entry.uid = uid;
    entry.model = QStringLiteral("ZT-X");
    entry.transport = QStringLiteral("ethernet uid ") + uid;
    entry.block = block;
    entry.before = QStringLiteral("{\"address\":1}");
    entry.after = QStringLiteral("{\"address\":7}");
    entry.commitResult = QStringLiteral("committed");
    entry.readBackResult = QStringLiteral("verified");
    return entry;
}
