// A second program on the history file.
//   historywriter FILE NAME COUNT: writes COUNT history entries, one
//     transaction each, as a program writing its changes does. Exit 0 when
//     every one was recorded, otherwise 1 with the store's warning on stderr.
//   historywriter --hold FILE: holds the file's write lock (BEGIN IMMEDIATE
//     on a connection of its own, as an open sqlite3 session does), says
//     "held" on stdout, and lets it go when a line or the end comes on stdin.
//   historywriter --climb-slowly ADDRESS: opens the history with one step
//     more on top of this program's ladder, a step that makes a table and
//     takes a while, as a newer program's first start does; exit 0 when it
//     was opened.
#include "ctl/factwording.h"
#include "prj/history/historystore.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

int write(const QString &path, const QString &name, int count)
{
    HistoryStore store(path);
    for (int index = 0; index < count; ++index) {
        HistoryEntry entry = HistoryEntry::stamped(name);
        entry.uid = QStringLiteral("%1-%2").arg(name).arg(index);
        entry.block = QStringLiteral("uart");
        if (!store.record({entry})) {
            QTextStream(stderr) << FactWording::history(store.failure()) << '\n';
            return 1;
        }
    }
    return 0;
}

int hold(const QString &path)
{
    {
        HistoryStore store(path); // the file as the programs make it
        if (!store.record({})) {
            QTextStream(stderr) << FactWording::history(store.failure()) << '\n';
            return 1;
        }
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    database.setDatabaseName(path);
    QSqlQuery query(database);
    if (!database.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        QTextStream(stderr) << query.lastError().text() << '\n';
        return 1;
    }
    QTextStream(stdout) << "held" << Qt::endl;
    char line[64];
    if (!fgets(line, sizeof line, stdin)) {
        // The end of the input lets go as a line does.
    }
    query.exec(QStringLiteral("COMMIT"));
    return 0;
}

int climbSlowly(const QString &address)
{
    HistorySchema ladder = HistorySchema::current();
    ladder.addStep(
        {QStringLiteral("CREATE TABLE climbed (step INTEGER)"), QStringLiteral("SELECT pg_sleep(0.5)")});
    HistoryStore store(address, HistoryStore::Access::ReadWrite, ladder);
    if (!store.record({})) {
        QTextStream(stderr) << FactWording::history(store.failure()) << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--hold")) {
        return hold(arguments.at(2));
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--climb-slowly")) {
        return climbSlowly(arguments.at(2));
    }
    if (arguments.size() != 4) {
        return 2;
    }
    return write(arguments.at(1), arguments.at(2), arguments.at(3).toInt());
}
