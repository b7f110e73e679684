#pragma once

#include <QString>
#include <QVector>

// Something wrong with a configuration, named by its field path: an error
// stops everything before a module is written; a warning is only told.
struct ConfigProblem
{
    enum class Severity { Error, Warning };

    Severity severity = Severity::Error;
    QString path;
    QString message;

    // "uart.address: 0 is not allowed (allowed: 1-247)"
    QString text() const { return path.isEmpty() ? message : path + QStringLiteral(": ") + message; }
    static bool anyError(const QVector<ConfigProblem> &problems);
};
