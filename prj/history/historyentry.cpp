#include "historyentry.h"

#include <QSysInfo>

namespace {

QString userName()
{
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString user = qEnvironmentVariable(variable);
        if (!user.isEmpty()) {
            return user;
        }
    }
    return QString();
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
