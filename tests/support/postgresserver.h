#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real PostgreSQL server for one test program: a new cluster (initdb) in
// a temporary folder, listening only on a local socket in that folder, and
// stopped (with the folder removed) when the object goes. Run as root, the
// server runs as the unprivileged system account "nobody", as PostgreSQL
// insists. The cluster trusts local connections of its one user, so the
// addresses carry no password. On request it also listens on TCP
// 127.0.0.1, where a role of its own must give its password, as a site's
// server asks of an engineer's laptop.
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Writes reach the disk (fsync) as on a real site; tests leave it off,
    // their data is thrown away. Set before start().
    void setSyncToDisk(bool on) { syncToDisk = on; }
    // Also listens on a free TCP port of 127.0.0.1 (scram-sha-256 there;
    // the socket stays trusted), with that role and password. Set before
    // the first start().
    void listenOnLoopback(const QString &role, const QString &password);
    // Started and accepting connections; why not otherwise. After stop(),
    // starts the same cluster again with what it held.
    bool start();
    QString problem() const { return why; }
    void stop();

    // A new, empty database on the server; owner empty: the server's user.
    bool createDatabase(const QString &name, const QString &owner = QString());
    // postgresql://user@%2Fsocket%2Ffolder:port/name; user empty: the
    // server's own. The socket is a file: reachable from any network namespace.
    QString address(const QString &database, const QString &user = QString()) const;
    // postgresql://role@127.0.0.1:port/name, options after a "?" when given.
    QString loopbackAddress(const QString &database, const QString &options = QString()) const;
    // The TCP port on 127.0.0.1 (the socket's number too).
    int port() const { return portNumber; }
    // Where the server's socket is (the host of its addresses).
    QString socketFolder() const;
    // Runs one statement on the database; the first column of each row.
    QStringList query(const QString &database, const QString &statement);

    static const char kUser[];

private:
    bool runAsServerAccount(const QString &program, const QStringList &arguments);
    QString dataFolder() const;
    bool askForPasswordsOnLoopback();
    bool createLoopbackRole();

    QTemporaryDir folder;
    QString binaries;
    bool started = false;
    bool syncToDisk = false;
    QString why;
    int portNumber = 5432;
    QString loopbackRole;
    QString loopbackPassword;
    bool loopbackRoleMade = false;
};
