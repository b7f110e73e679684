#include "historyschema.h"

namespace {

// Version 1: the changes, one row a block written (or a restart asked for).
const char *const kStepOne[] = {
    "CREATE TABLE changes (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, program TEXT, "
    "user TEXT, host TEXT, transport TEXT, uid TEXT, model TEXT, block TEXT, value_before TEXT, "
    "value_after TEXT, commit_result TEXT, read_back_result TEXT)",
    "CREATE INDEX changes_uid ON changes (uid, time)"};

} // namespace

HistorySchema HistorySchema::current()
{
    QStringList stepOne;
    for (const char *statement : kStepOne) {
        stepOne << QLatin1String(statement);
    }
    HistorySchema schema;
    schema.addStep(stepOne);
    Q_ASSERT(schema.version() == kCurrentVersion);
    return schema;
}
