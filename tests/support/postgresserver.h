#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real PostgreSQL server for one test program: a new cluster (initdb) in
// a temporary folder, listening only on a local socket in that folder, and
// stopped (with the folder removed) when the object goes. Run as root, the
// server runs as the unprivileged system account "nobody", as PostgreSQL
// insists. The cluster trusts local connections of its one user, so the
// addresses carry no password.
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
    // Started and accepting connections; why not otherwise. After stop(),
    // starts the same cluster again with what it held.
    bool start();
    QString problem() const { return why; }
    void stop();

    // A new, empty database on the server.
    bool createDatabase(const QString &name);
    // postgresql://user@%2Fsocket%2Ffolder:port/name
    QString address(const QString &database) const;
    // Where the server's socket is (the host of its addresses).
    QString socketFolder() const;
    // Runs one statement on the database; the first column of each row.
    QStringList query(const QString &database, const QString &statement);

    static const char kUser[];

private:
    bool runAsServerAccount(const QString &program, const QStringList &arguments);
    QString dataFolder() const;

    QTemporaryDir folder;
    QString binaries;
    bool started = false;
    bool syncToDisk = false;
    QString why;
};
