#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// A history kept on a PostgreSQL server, named as every PostgreSQL client
// names one: postgresql://user@host:port/dbname?sslmode=require. A host
// that is a folder (written %2Fvar%2Frun%2Fpostgresql, or as host=/path
// among the options) is the server's local socket. The password is never
// part of it: libpq takes it from ~/.pgpass or PGPASSWORD, so it stays out
// of App.ini, the command line and every message. An address holding one is
// refused as a whole.
class HistoryServerAddress
{
public:
    enum class Problem { None, NotAnAddress, PasswordGiven, UnsupportedOption };

    static bool isServerAddress(const QString &location);
    static HistoryServerAddress parse(const QString &location);

    Problem problem() const { return why; }
    bool isValid() const { return why == Problem::None; }
    // The address as it may be shown: never a password, even a refused one.
    QString shown() const { return shownText; }

    // Hands host, port, user, database and the options on to Qt's driver.
    void configure(QSqlDatabase *database) const;

    QString host() const { return hostName; }
    int port() const { return portNumber; }
    QString user() const { return userName; }
    QString database() const { return databaseName; }
    QStringList options() const { return connectOptions; }

private:
    bool take(const QString &key, const QString &value);

    Problem why = Problem::NotAnAddress;
    QString shownText;
    QString hostName;
    int portNumber = -1;
    QString userName;
    QString databaseName;
    QStringList connectOptions;
};
