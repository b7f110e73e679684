/*
 * Picks the place of the history from an ordered list of candidates and falls back to a per-user
 * file. Local paths come back absolute, while server addresses pass through as written. The outbox
 * path is built from the same fallback, so both files share a folder when no settings folder is
 * given.
 */
#include "historylocation.h"

#include "historyoutbox.h"
#include "historyserveraddress.h"

#include <QDir>
#include <QFileInfo>

const char HistoryLocation::kVariable[] = "CONFDEV_HISTORY";

namespace {

const char kFolder[] = "confdev";
const char kFileName[] = "history.sqlite";

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QString HistoryLocation::defaultPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) {
        dataHome = QDir::home().filePath(QStringLiteral(".local/share"));
    }
    return QDir(dataHome).filePath(
        QStringLiteral("%1/%2").arg(QLatin1String(kFolder), QLatin1String(kFileName)));
}

QString HistoryLocation::resolve(const QString &chosen, const QString &setting)
{
    // An empty candidate passes neither test, so the next one gets its turn. The address test has
    // to come first: absolute() would take an address for a relative file name and put the working
    // folder before it.
    for (const QString &path : {chosen, qEnvironmentVariable(kVariable), setting}) {
        if (HistoryServerAddress::isServerAddress(path)) {
            return path;
        }
        if (!path.isEmpty()) {
            return absolute(path);
        }
    }
    return defaultPath();
}

QString HistoryLocation::outboxPath(const QString &settingsFolder)
{
    const QString folder =
        settingsFolder.isEmpty() ? QFileInfo(defaultPath()).absolutePath() : absolute(settingsFolder);
    return QDir(folder).filePath(QLatin1String(HistoryOutbox::kFileName));
}

QString HistoryLocation::shown(const QString &location)
{
    return HistoryServerAddress::isServerAddress(location) ? HistoryServerAddress::parse(location).shown()
                                                           : location;
}
