#pragma once

#include <QString>
#include <QStringList>

// One run of the built confdevctl, as a user runs it: its exit code and
// everything it printed.
struct CtlRun
{
    int exitCode = -1;
    QString out;
    QString err;

    // Waits for the program to end; workingFolder empty: the test's own.
    static CtlRun run(const QStringList &arguments, const QString &workingFolder = QString());
    // For failure messages: the exit code and both outputs.
    QString summary() const;
};
