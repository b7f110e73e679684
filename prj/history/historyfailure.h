#pragma once

#include <QMetaType>
#include <QString>

// Why the history file could not be used: a fact the command line and the
// window each word in their own language. SQLite's own reason stands as it
// gave it.
struct HistoryFailure
{
    enum class Operation { Open, Read, Write };
    enum class Reason {
        System,              // the database's own reason, in systemReason
        DriverMissing,       // the Qt SQLite driver is not installed
        NotHistoryFile,      // a database without a schema version
        NewerSchema,         // written by a newer program: schemaVersion
        ReadOnly,            // a write to a file opened only to be read
        ServerDriverMissing, // the Qt PostgreSQL driver is not installed
        PasswordInAddress,   // a server address holding a password: refused
        BadServerAddress,    // not a postgresql://user@host:port/dbname address
    };

    QString path;
    Operation operation = Operation::Open;
    Reason reason = Reason::System;
    QString systemReason;
    int schemaVersion = 0;
    // Another program held the file locked: the same call may succeed later.
    bool busy = false;
};

Q_DECLARE_METATYPE(HistoryFailure)
