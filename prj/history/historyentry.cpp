#include "historyentry.h"

#include <QSysInfo>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// The account the process runs as, from the system: a service or a cron
// job may run without USER and LOGNAME.
QString accountName()
{
#ifdef Q_OS_UNIX
    const struct passwd *account = getpwuid(geteuid());
    if (account && account->pw_name) {
        return QString::fromLocal8Bit(account->pw_name);
    }
#endif
    return QString();
}

QString userName()
{
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString user = qEnvironmentVariable(variable);
        if (!user.isEmpty()) {
            return user;
        }
    }
    return accountName();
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

QString HistoryEntry::newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
