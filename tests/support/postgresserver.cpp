/*
 * Runs a throwaway PostgreSQL cluster through the installed initdb and pg_ctl and queries it with
 * Qt's QPSQL driver. start() hands the folder to the server's account, creates the cluster the
 * first time and launches the server; stop() leaves the data folder, so a later start() finds the
 * cluster again. Failures leave their text in one shared member, which createDatabase() and
 * createLoopbackRole() clear before a query and read afterwards to learn whether it worked.
 */
#include "postgresserver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUrl>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

const char PostgresServer::kUser[] = "history";

namespace {

const char kServerAccount[] = "nobody";
const int kServerTimeoutMs = 60000;

// The newest installed server's programs (Debian keeps each major version
// in a folder of its own).
QString serverBinaries()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would rank above "16". A name that is no number
    // counts as 0 and goes last.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &name : names) {
        const QString bin = versions.filePath(name + QStringLiteral("/bin"));
        // A version's folder may hold client programs only, so the search goes on until one has
        // initdb.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) {
            return bin;
        }
    }
    return QString();
}

// A port of 127.0.0.1 nobody holds now (0 when none could be had).
int freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; the probe closes on return, so the server can bind the
    // number.
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// A text as an SQL string literal.
QString quoted(QString text)
{
    // Quotes inside are doubled: it's becomes 'it''s'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

// Short: a socket's path may not be longer than about a hundred bytes.
PostgresServer::PostgresServer()
    : folder(QStringLiteral("/tmp/confdev-pg-XXXXXX")), binaries(serverBinaries())
{
}

PostgresServer::~PostgresServer()
{
    stop();
}

QString PostgresServer::socketFolder() const
{
    return folder.path();
}

// Only stores the two; start() writes the access rules and creates the role.
void PostgresServer::listenOnLoopback(const QString &role, const QString &password)
{
    loopbackRole = role;
    loopbackPassword = password;
}

QString PostgresServer::dataFolder() const
{
    return folder.filePath(QStringLiteral("data"));
}

bool PostgresServer::runAsServerAccount(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder.path()); // one the account may enter
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = QDir(binaries).filePath(program);
    // Root switches account through runuser; any other user runs the program as itself and so owns
    // the cluster.
    if (geteuid() == 0) {
        process.start(
            QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QLatin1String(kServerAccount), QStringLiteral("--"), path} +
                arguments);
    } else {
        process.start(path, arguments);
    }
    // A timeout, a crash and a non-zero exit all count as failure, and the merged output becomes
    // the reason.
    if (!process.waitForFinished(kServerTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        why = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool PostgresServer::start()
{
    if (started) {
        return true;
    }
    if (binaries.isEmpty()) {
        why = QStringLiteral("no PostgreSQL server installed (scripts/deps test installs it)");
        return false;
    }
    if (!folder.isValid()) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    // Needed before initdb, which creates the data folder in here as that account: a QTemporaryDir
    // is open to its owner alone.
    if (geteuid() == 0) {
        const passwd *account = getpwnam(kServerAccount);
        if (!account ||
            chown(QFile::encodeName(folder.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            why = QStringLiteral("cannot hand the folder to %1").arg(QLatin1String(kServerAccount));
            return false;
        }
    }
    // Started again after stop(): the same cluster, its databases kept.
    const bool firstStart = !QFileInfo::exists(dataFolder());
    // The C locale makes sorting the same on every machine.
    if (firstStart &&
        !runAsServerAccount(QStringLiteral("initdb"),
                            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), QLatin1String(kUser),
                             QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                             QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                             QStringLiteral("--no-sync")})) {
        return false;
    }
    // The socket in the folder, and TCP on 127.0.0.1 only when asked for.
    QString listenOn;
    // Without a role listenOn stays empty, and an empty listen_addresses turns TCP off.
    if (!loopbackRole.isEmpty()) {
        if (firstStart) {
            // Chosen once and kept for later starts, so addresses handed out earlier stay good.
            // Without TCP the number stays 5432 and only names the socket file, .s.PGSQL.5432.
            portNumber = freeLoopbackPort();
            if (portNumber == 0) {
                why = QStringLiteral("no free TCP port on 127.0.0.1");
                return false;
            }
            // Has to follow initdb, which writes a pg_hba.conf of its own, and precede the launch,
            // when the server reads it.
            if (!askForPasswordsOnLoopback()) {
                why = QStringLiteral("cannot write pg_hba.conf");
                return false;
            }
        }
        listenOn = QStringLiteral("127.0.0.1");
    }
    QString options = QStringLiteral("-k %1 -c listen_addresses=%2 -p %3")
                          .arg(socketFolder(), listenOn, QString::number(portNumber));
    // -F turns fsync off.
    if (!syncToDisk) {
        options += QStringLiteral(" -F");
    }
    // -w makes pg_ctl wait until the server accepts connections, so queries may follow at once.
    started = runAsServerAccount(QStringLiteral("pg_ctl"),
                                 {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                                  folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                  QStringLiteral("-o"), options, QStringLiteral("start")});
    return started && (loopbackRole.isEmpty() || createLoopbackRole());
}

// The socket trusts its one user as before; TCP wants a password, checked
// the way a site's server does (scram-sha-256).
bool PostgresServer::askForPasswordsOnLoopback()
{
    QFile rules(QDir(dataFolder()).filePath(QStringLiteral("pg_hba.conf")));
    // Truncating drops initdb's rules but keeps the file's owner, which matters when root writes
    // it for the server's account. A connection that matches no line is refused.
    return rules.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           rules.write("local all all trust\n"
                       "host all all 127.0.0.1/32 scram-sha-256\n") > 0;
}

bool PostgresServer::createLoopbackRole()
{
    // The role is kept in the cluster and outlasts stop(); creating it again would fail.
    if (loopbackRoleMade) {
        return true;
    }
    // query() touches the reason only on failure, so an old one must go before an empty one can
    // mean success.
    why.clear();
    query(QStringLiteral("postgres"),
          QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD %2").arg(loopbackRole, quoted(loopbackPassword)));
    loopbackRoleMade = why.isEmpty();
    return loopbackRoleMade;
}

void PostgresServer::stop()
{
    if (!started) {
        return;
    }
    started = false;
    // Fast mode ends open sessions instead of waiting for clients to leave; -w returns once the
    // server is down, before the folder is removed.
    runAsServerAccount(QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"), QStringLiteral("-m"),
                        QStringLiteral("fast"), QStringLiteral("stop")});
}

QString PostgresServer::address(const QString &database, const QString &user) const
{
    // The folder's slashes are encoded, as a plain one would end the host part: /tmp/x becomes
    // %2Ftmp%2Fx.
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user.isEmpty() ? QLatin1String(kUser) : user,
             QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())), QString::number(portNumber),
             database);
}

QString PostgresServer::loopbackAddress(const QString &database, const QString &options) const
{
    QString address =
        QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(loopbackRole).arg(portNumber).arg(database);
    if (!options.isEmpty()) {
        address += QLatin1Char('?') + options;
    }
    return address;
}

QStringList PostgresServer::query(const QString &database, const QString &statement)
{
    QStringList rows;
    const QString connection = QStringLiteral("test-server-query");
    {
        // The inner block destroys db and the query before removeDatabase(), which requires that
        // nothing uses the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // libpq takes a host that starts with a slash as the folder of the socket.
        db.setHostName(socketFolder());
        db.setPort(portNumber);
        db.setUserName(QLatin1String(kUser));
        db.setDatabaseName(database);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                why = query.lastError().text();
            }
            // A statement such as CREATE ROLE is no select, so the list stays empty.
            while (query.isActive() && query.isSelect() && query.next()) {
                rows << query.value(0).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

bool PostgresServer::createDatabase(const QString &name, const QString &owner)
{
    why.clear();
    QString statement = QStringLiteral("CREATE DATABASE \"%1\"").arg(name);
    if (!owner.isEmpty()) {
        statement += QStringLiteral(" OWNER \"%1\"").arg(owner);
    }
    // CREATE DATABASE needs a connection to an existing database; initdb provides postgres.
    query(QStringLiteral("postgres"), statement);
    return why.isEmpty();
}
