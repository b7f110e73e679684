/*
 * Runs one modsim process and reads what it leaves in two places: the console text, in which
 * start() looks for the ready line, and the journal file, which is parsed afresh on each query.
 * start() comes first, as it hands modsim the journal's path. The destructor ends the process
 * before the temporary folder is removed.
 */
#include "modsimrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include "testsupport.h"

ModsimRun::ModsimRun()
{
    // Both streams land in the text start() collects, so error messages show in output() too.
    process.setProcessChannelMode(QProcess::MergedChannels);
}

ModsimRun::~ModsimRun()
{
    stop();
}

bool ModsimRun::start(const QStringList &arguments, int segment)
{
    const QString program = TestSupport::builtProgram(QStringLiteral("modsim"));
    const QStringList all = arguments + QStringList{QStringLiteral("--journal"), journalPath()};
    if (segment > 0) {
        TestSupport::startOnSegment(process, program, all, segment);
    } else {
        process.start(program, all);
    }
    if (!process.waitForStarted(5000)) {
        return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        // Returns after 100 ms at the latest, so the loop also notices the deadline.
        process.waitForReadyRead(100);
        collected += QString::fromLocal8Bit(process.readAll());
        // Accepts the word only at the start of a line: "not ready" does not count.
        if (collected.startsWith(QLatin1String("ready")) || collected.contains(QLatin1String("\nready"))) {
            return true;
        }
    }
    // modsim ended or ten seconds passed: the last output is picked up so that a test can show it.
    collected += QString::fromLocal8Bit(process.readAll());
    return false;
}

void ModsimRun::stop()
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

int ModsimRun::waitForExit(int timeoutMs)
{
    // A crash gives -1 as well as a timeout.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process.exitCode();
}

void ModsimRun::kill()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

QString ModsimRun::journalPath() const
{
    return folder.filePath(QStringLiteral("journal.jsonl"));
}

QList<QJsonObject> ModsimRun::journalAt(const QString &path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Skips a line that is not a whole JSON object, such as one modsim is still writing; a
        // later read finds it complete.
        if (document.isObject()) {
            lines.append(document.object());
        }
    }
    return lines;
}

QList<QJsonObject> ModsimRun::journalWhere(const QString &key, const QString &value) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &line : journal()) {
        if (line.value(key).toString() == value) {
            result.append(line);
        }
    }
    return result;
}

bool ModsimRun::waitForJournal(const std::function<bool(const QJsonObject &)> &test, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The journal is tested at least once, even with a timeout of 0.
    do {
        for (const QJsonObject &line : journal()) {
            if (test(line)) {
                return true;
            }
        }
        // Keeps the event loop running between reads, so objects of the test's thread go on
        // working.
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    return false;
}

QList<QJsonObject> ModsimRun::listModules(const QStringList &arguments)
{
    QProcess list;
    list.start(TestSupport::builtProgram(QStringLiteral("modsim")),
               QStringList{QStringLiteral("--list")} + arguments);
    // A program that did not start or printed no JSON gives an empty list.
    list.waitForFinished(10000);
    QList<QJsonObject> modules;
    for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject()) {
            modules.append(document.object());
        }
    }
    return modules;
}
