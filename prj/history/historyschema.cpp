#include "historyschema.h"

#include <iterator>

namespace {

// Version 1: the changes, one row a block written (or a restart asked for).
const char *const kStepOne[] = {
    "CREATE TABLE changes (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, program TEXT, "
    "\"user\" TEXT, host TEXT, transport TEXT, uid TEXT, model TEXT, block TEXT, value_before TEXT, "
    "value_after TEXT, commit_result TEXT, read_back_result TEXT)",
    "CREATE INDEX changes_uid ON changes (uid, time)"};

// Version 2: a row id the program makes (a UUID), so a row sent twice (a
// queue sending again, a copy made twice) is kept once. The rows already
// there get the id a reader of the first version gives them, so a copy
// made before the step and one made after it hold the same rows.
const char *const kStepTwo[] = {"ALTER TABLE changes ADD COLUMN row_id TEXT",
                                "UPDATE changes SET row_id = ROW_ID_OF_THE_ROW",
                                "CREATE UNIQUE INDEX changes_row_id ON changes (row_id)"};

const char kRowIdOfTheRow[] = "ROW_ID_OF_THE_ROW";

const char kSqliteKey[] = "INTEGER PRIMARY KEY AUTOINCREMENT";
const char kServerKey[] = "BIGSERIAL PRIMARY KEY";

QStringList statements(const char *const *begin, const char *const *end)
{
    QStringList list;
    for (const char *const *statement = begin; statement != end; ++statement) {
        list << QLatin1String(*statement);
    }
    return list;
}

} // namespace

const char HistorySchema::kFirstVersionRowId[] =
    "('v1-' || id || '-' || COALESCE(\"user\", '') || '@' || COALESCE(host, '') || '-' || time)";

HistorySchema HistorySchema::current()
{
    HistorySchema schema;
    schema.addStep(statements(std::begin(kStepOne), std::end(kStepOne)));
    schema.addStep(statements(std::begin(kStepTwo), std::end(kStepTwo))
                       .replaceInStrings(QLatin1String(kRowIdOfTheRow), QLatin1String(kFirstVersionRowId)));
    Q_ASSERT(schema.version() == kCurrentVersion);
    return schema;
}

QString HistorySchema::forServer(const QString &statement)
{
    QString translated = statement;
    return translated.replace(QLatin1String(kSqliteKey), QLatin1String(kServerKey));
}
