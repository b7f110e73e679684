/*
 * Starts modsim on a serial port and looks things up in its journal. The constructor waits for
 * modsim's ready line and keeps the outcome.
 */
#include "simulatedserialmodule.h"

#include <QDeadlineTimer>
#include <QTest>

SimulatedSerialModule::SimulatedSerialModule(const QString &portName, const QStringList &extra)
{
    ready = run.start(QStringList{QStringLiteral("--serial"), portName} + extra);
}

QList<QJsonObject> SimulatedSerialModule::requests() const
{
    return run.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
}

QList<QJsonObject> SimulatedSerialModule::events(const QString &name) const
{
    return run.journalWhere(QStringLiteral("event"), name);
}

bool SimulatedSerialModule::waitFor(const std::function<bool(const QList<QJsonObject> &)> &done,
                                    int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Checked before the first wait, so a journal that already satisfies done returns at once,
    // even with a timeout of 0.
    while (!done(journal())) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}
