/*
 * Splits a server address into the parts a QSqlDatabase takes, and makes a printable form with the
 * passwords masked. parse() cuts off the scheme, the query and the path, then reads user, host and
 * port, and hands each option to take(), which may replace a part found earlier. The first problem
 * ends the parse and is left in why. configure() copies the finished parts to a connection.
 */
#include "historyserveraddress.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QUrl>

namespace {

const char *const kSchemes[] = {"postgresql://", "postgres://"};
// Without a limit of its own, a server that does not answer would hold a
// module write for as long as the system's TCP time-out.
const char kDefaultConnectTimeout[] = "connect_timeout=10";

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Qt's driver joins the options with spaces after turning every ';' into
// one, so only plain values pass through it unchanged.
bool isPlainValue(const QString &value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@+,=-]*$"));
    return plain.match(value).hasMatch();
}

QString schemeOf(const QString &location)
{
    for (const char *scheme : kSchemes) {
        if (location.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return location.left(int(qstrlen(scheme)));
        }
    }
    return QString();
}

bool isPasswordKey(const QString &key)
{
    // Decoding first catches a key written with escapes, such as "pass%77ord".
    return decoded(key).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

// "/db?a=1&password=x" as "/db?a=1&password=***", however the key is written.
QString withoutPasswordOption(const QString &tail)
{
    const int queryStart = tail.indexOf(QLatin1Char('?'));
    if (queryStart < 0) {
        return tail;
    }
    QStringList pairs = tail.mid(queryStart + 1).split(QLatin1Char('&'));
    for (QString &pair : pairs) {
        if (isPasswordKey(pair.section(QLatin1Char('='), 0, 0))) {
            pair = pair.section(QLatin1Char('='), 0, 0) + QStringLiteral("=***");
        }
    }
    return tail.left(queryStart + 1) + pairs.join(QLatin1Char('&'));
}

// The user part without what follows its ':' (a password).
QString withoutPassword(const QString &location)
{
    const QString scheme = schemeOf(location);
    const QString rest = location.mid(scheme.size());
    const int authorityEnd = rest.indexOf(QRegularExpression(QStringLiteral("[/?]")));
    const QString authority = authorityEnd < 0 ? rest : rest.left(authorityEnd);
    const QString tail = authorityEnd < 0 ? QString() : rest.mid(authorityEnd);
    QString shownAuthority = authority;
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString user = authority.left(at);
        shownAuthority = user.section(QLatin1Char(':'), 0, 0) + authority.mid(at);
    }
    return scheme + shownAuthority + withoutPasswordOption(tail);
}

} // namespace

bool HistoryServerAddress::isServerAddress(const QString &location)
{
    return !schemeOf(location).isEmpty();
}

HistoryServerAddress HistoryServerAddress::parse(const QString &location)
{
    HistoryServerAddress address;
    // Set before anything can fail, so an address that is turned down still has a text fit for
    // printing.
    address.shownText = withoutPassword(location);
    const QString scheme = schemeOf(location);
    if (scheme.isEmpty()) {
        return address;
    }
    const QString rest = location.mid(scheme.size());
    const int queryStart = rest.indexOf(QLatin1Char('?'));
    const QString beforeQuery = queryStart < 0 ? rest : rest.left(queryStart);
    const QString query = queryStart < 0 ? QString() : rest.mid(queryStart + 1);
    const int pathStart = beforeQuery.indexOf(QLatin1Char('/'));
    const QString authority = pathStart < 0 ? beforeQuery : beforeQuery.left(pathStart);
    address.databaseName = pathStart < 0 ? QString() : decoded(beforeQuery.mid(pathStart + 1));

    QString hostPort = authority;
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        // Tested before decoding: a user name holding an escaped colon, as in "a%3Ab", is accepted
        // and becomes "a:b", while a bare ':' means a password follows.
        if (userInfo.contains(QLatin1Char(':'))) {
            address.why = Problem::PasswordGiven;
            return address;
        }
        address.userName = decoded(userInfo);
        hostPort = authority.mid(at + 1);
    }
    // [::1]:5432, host:5432, %2Ftmp%2Fsocket:5432 or just a host.
    const int closing = hostPort.lastIndexOf(QLatin1Char(']'));
    const int colon = hostPort.lastIndexOf(QLatin1Char(':'));
    QString host = hostPort;
    // A colon counts as the port separator only after the closing bracket. In "[::1]:5432" the
    // bracket is at 4 and the last colon at 5, so the port is 5432; in "[::1]" the last colon is
    // at 3 and belongs to the host. A plain host has neither, and -1 > -1 is false.
    if (colon > closing) {
        bool isNumber = false;
        address.portNumber = hostPort.mid(colon + 1).toInt(&isNumber);
        if (!isNumber || address.portNumber <= 0 || address.portNumber > 65535) {
            return address;
        }
        host = hostPort.left(colon);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    // Decoded only after the split, so an escaped '/' or ':' in a socket path cannot be mistaken
    // for a separator.
    address.hostName = decoded(host);

    // Reached only once host and port have been accepted; from here on, only an option can bring a
    // problem back.
    address.why = Problem::None;
    bool hasTimeout = false;
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString key = decoded(pair.section(QLatin1Char('='), 0, 0));
        // Takes everything after the first '=', so a value may itself contain one: "a=b=c" is key
        // "a" with value "b=c".
        const QString value = decoded(pair.section(QLatin1Char('='), 1));
        hasTimeout = hasTimeout || key == QLatin1String("connect_timeout");
        if (!address.take(key, value)) {
            return address;
        }
    }
    // A time-out given in the address wins over the default.
    if (!hasTimeout) {
        address.connectOptions << QLatin1String(kDefaultConnectTimeout);
    }
    return address;
}

bool HistoryServerAddress::take(const QString &key, const QString &value)
{
    if (isPasswordKey(key)) {
        why = Problem::PasswordGiven;
        return false;
    }
    if (key == QLatin1String("host")) {
        hostName = value;
    } else if (key == QLatin1String("port")) {
        bool isNumber = false;
        portNumber = value.toInt(&isNumber);
        if (!isNumber) {
            why = Problem::NotAnAddress;
            return false;
        }
    } else if (key == QLatin1String("user")) {
        userName = value;
    } else if (key == QLatin1String("dbname")) {
        // A '=' inside a decoded key would move the border between key and value once the two are
        // joined again, so such a key is refused although isPlainValue() lets '=' through.
        databaseName = value;
    } else if (key.isEmpty() || !isPlainValue(key) || key.contains(QLatin1Char('=')) ||
               !isPlainValue(value)) {
        why = Problem::UnsupportedOption;
        return false;
    } else {
        connectOptions << key + QLatin1Char('=') + value;
    }
    return true;
}

void HistoryServerAddress::configure(QSqlDatabase *database) const
{
    database->setHostName(hostName);
    database->setPort(portNumber);
    database->setUserName(userName);
    database->setDatabaseName(databaseName);
    // The options reach the driver as one string, for example
    // "application_name=x;connect_timeout=10".
    database->setConnectOptions(connectOptions.join(QLatin1Char(';')));
}
