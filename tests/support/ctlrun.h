#pragma once

#include <QJsonArray>
#include <QProcessEnvironment>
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
    // The history is the working folder's unless the test keeps it
    // elsewhere (TestSupport::ctlEnvironment).
    static CtlRun run(const QStringList &arguments, const QString &workingFolder = QString());
    // In exactly that environment.
    static CtlRun run(const QStringList &arguments, const QString &workingFolder,
                      const QProcessEnvironment &environment);
    // For failure messages: the exit code and both outputs.
    QString summary() const;
    // The rows of a --format json document, from its list of that name;
    // empty unless the document carries the format version 1.
    QJsonArray jsonList(const QString &name) const;
};
