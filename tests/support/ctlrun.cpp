/*
 * Runs the command-line program as a child process and keeps what it printed and how it ended. The
 * shorter run() only adds the default environment; the longer one does the work, and summary() and
 * jsonList() read the stored result.
 */
#include "ctlrun.h"

#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
const int kLongestRunMs = 120000;
}

CtlRun CtlRun::run(const QStringList &arguments, const QString &workingFolder)
{
    return run(arguments, workingFolder, TestSupport::ctlEnvironment(workingFolder));
}

CtlRun CtlRun::run(const QStringList &arguments, const QString &workingFolder,
                   const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.start(TestSupport::builtProgram(QStringLiteral("confdevctl")), arguments);
    CtlRun result;
    // A program that does not start, crashes or outlasts two minutes keeps exitCode at -1. The
    // second wait lets a killed process end before its output is collected.
    if (!process.waitForFinished(kLongestRunMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
    } else {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString CtlRun::summary() const
{
    // Both texts go in with one arg() call, so a "%3" the program printed stays as it is.
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3").arg(exitCode).arg(out, err);
}

QJsonArray CtlRun::jsonList(const QString &name) const
{
    // Output that is not a JSON object becomes an empty one, which fails the format check.
    const QJsonObject document = QJsonDocument::fromJson(out.toUtf8()).object();
    if (document.value(QStringLiteral("format")) != QJsonValue(1)) {
        return QJsonArray();
    }
    return document.value(name).toArray();
}
