#include "postgresserver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

const char PostgresServer::kUser[] = "history";

namespace {

const char kServerAccount[] = "nobody";
const char kPort[] = "5432";
const int kServerTimeoutMs = 60000;

// The newest installed server's programs (Debian keeps each major version
// in a folder of its own).
QString serverBinaries()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &name : names) {
        const QString bin = versions.filePath(name + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) {
            return bin;
        }
    }
    return QString();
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
    if (geteuid() == 0) {
        process.start(
            QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QLatin1String(kServerAccount), QStringLiteral("--"), path} +
                arguments);
    } else {
        process.start(path, arguments);
    }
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
    if (geteuid() == 0) {
        const passwd *account = getpwnam(kServerAccount);
        if (!account ||
            chown(QFile::encodeName(folder.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            why = QStringLiteral("cannot hand the folder to %1").arg(QLatin1String(kServerAccount));
            return false;
        }
    }
    // Started again after stop(): the same cluster, its databases kept.
    if (!QFileInfo::exists(dataFolder()) &&
        !runAsServerAccount(QStringLiteral("initdb"),
                            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), QLatin1String(kUser),
                             QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                             QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                             QStringLiteral("--no-sync")})) {
        return false;
    }
    // No TCP at all: the socket in the folder only.
    QString options =
        QStringLiteral("-k %1 -c listen_addresses= -p %2").arg(socketFolder(), QLatin1String(kPort));
    if (!syncToDisk) {
        options += QStringLiteral(" -F");
    }
    started = runAsServerAccount(QStringLiteral("pg_ctl"),
                                 {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                                  folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                  QStringLiteral("-o"), options, QStringLiteral("start")});
    return started;
}

void PostgresServer::stop()
{
    if (!started) {
        return;
    }
    started = false;
    runAsServerAccount(QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"), QStringLiteral("-m"),
                        QStringLiteral("fast"), QStringLiteral("stop")});
}

QString PostgresServer::address(const QString &database) const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(QLatin1String(kUser), QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())),
             QLatin1String(kPort), database);
}

QStringList PostgresServer::query(const QString &database, const QString &statement)
{
    QStringList rows;
    const QString connection = QStringLiteral("test-server-query");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(socketFolder());
        db.setPort(QString::fromLatin1(kPort).toInt());
        db.setUserName(QLatin1String(kUser));
        db.setDatabaseName(database);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                why = query.lastError().text();
            }
            while (query.isActive() && query.isSelect() && query.next()) {
                rows << query.value(0).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

bool PostgresServer::createDatabase(const QString &name)
{
    why.clear();
    query(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    return why.isEmpty();
}
