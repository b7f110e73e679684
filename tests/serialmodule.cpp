/*
 * Runs the module simulator as a child process on a serial port and reads back what it did. The
 * constructor waits for the simulator's ready line; after that, tests query the journal file the
 * simulator keeps, and requests(), events() and waitFor() all go through journal(), which reads
 * the file afresh on each call.
 */
#include "serialmodule.h"

#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

SerialModule::SerialModule(const QString &portName, const QStringList &extra)
{
    QStringList arguments{QStringLiteral("--serial"), portName, QStringLiteral("--journal"),
                          folder.filePath(QStringLiteral("journal.jsonl"))};
    arguments += extra;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(TestSupport::builtProgram(QStringLiteral("modsim")), arguments);
    QDeadlineTimer deadline(5000);
    // Gives up after five seconds, or sooner when the process fails to start or exits; ready is
    // then not set here, so callers should check it.
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        // Lines already buffered are taken first, since waiting reports only newly arrived data.
        if (process.canReadLine() || process.waitForReadyRead(50)) {
            if (process.readLine().startsWith("ready")) {
                ready = true;
                return;
            }
        }
    }
}

SerialModule::~SerialModule()
{
    kill();
}

QList<QJsonObject> SerialModule::journal() const
{
    QList<QJsonObject> lines;
    QFile file(folder.filePath(QStringLiteral("journal.jsonl")));
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The empty piece after the last line break, or a line still being written, does not parse
        // as an object and is skipped.
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject()) {
            lines.append(document.object());
        }
    }
    return lines;
}

QList<QJsonObject> SerialModule::requests() const
{
    QList<QJsonObject> received;
    for (const QJsonObject &line : journal()) {
        if (line.value(QStringLiteral("dir")).toString() == QLatin1String("rx")) {
            received.append(line);
        }
    }
    return received;
}

QList<QJsonObject> SerialModule::events(const QString &name) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &line : journal()) {
        if (line.value(QStringLiteral("event")).toString() == name) {
            found.append(line);
        }
    }
    return found;
}

bool SerialModule::waitFor(const std::function<bool(const QList<QJsonObject> &)> &done, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so even a time-out of 0 gets one look at the
    // journal.
    while (!done(journal())) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Keeps the event loop running, so a test's own objects can work while it waits.
        QTest::qWait(10);
    }
    return true;
}

void SerialModule::kill()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
    }
}
