#include "historyentry.h"

#include <QSysInfo>

namespace {

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

} // namespace

HistoryEntry HistoryEntry::stamped(const QString &program)
{
    HistoryEntry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.program = program;
    entry.user = userName();
    entry.host = QSysInfo::machineHostName();
    return entry;
}
