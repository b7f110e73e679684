#include "historycopy.h"

#include "historyserveraddress.h"
#include "historystore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// libpq's own default, for an address that names none.
const int kServerPort = 5432;

// A file not made yet is named by its cleaned absolute path.
QString fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString serverIdentity(const QString &location)
{
    const HistoryServerAddress address = HistoryServerAddress::parse(location);
    const int port = address.port() < 0 ? kServerPort : address.port();
    // A host name is the same in any case, a socket folder is not.
    const QString host =
        address.host().startsWith(QLatin1Char('/')) ? address.host() : address.host().toLower();
    // Without one, libpq takes the database named as the user.
    const QString database = address.database().isEmpty() ? address.user() : address.database();
    return QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
}

} // namespace

HistoryCopy::Result HistoryCopy::copy(const QString &source, const QString &target,
                                      const HistoryFilter &filter)
{
    Result result;
    QVector<HistoryEntry> entries;
    HistoryStore from(source, HistoryStore::Access::ReadOnly);
    if (!from.read(filter, &entries)) {
        result.failure = from.failure();
        return result;
    }
    result.rows = entries.size();
    HistoryStore to(target);
    if (!to.record(entries, &result.added)) {
        result.failure = to.failure();
        return result;
    }
    result.done = true;
    return result;
}

bool HistoryCopy::isSameHistory(const QString &first, const QString &second)
{
    const bool firstOnServer = HistoryServerAddress::isServerAddress(first);
    if (firstOnServer != HistoryServerAddress::isServerAddress(second)) {
        return false;
    }
    return firstOnServer ? serverIdentity(first) == serverIdentity(second)
                         : fileIdentity(first) == fileIdentity(second);
}
