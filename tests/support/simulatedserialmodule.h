#pragma once

#include "modsimrun.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One simulated module (modsim --serial) on a pseudo-terminal, with its
// journal: what the module received and did is what the tests assert on.
class SimulatedSerialModule
{
public:
    // Starts modsim on portName in its ASCII protocol unless extra says otherwise.
    explicit SimulatedSerialModule(const QString &portName, const QStringList &extra = {});

    bool isReady() const { return ready; }
    // Every journal line so far, in order.
    QList<QJsonObject> journal() const { return run.journal(); }
    // Requests the module accepted ("dir":"rx"), in order.
    QList<QJsonObject> requests() const;
    // Journal lines of that event ("mode-switch", "commit", "restart", ...).
    QList<QJsonObject> events(const QString &name) const;
    // Runs the event loop until done(journal()) holds or the time is up.
    bool waitFor(const std::function<bool(const QList<QJsonObject> &)> &done, int timeoutMs = 5000) const;
    // The module dies as a real one does when its power goes: without a word.
    void kill() { run.kill(); }

private:
    ModsimRun run;
    bool ready = false;
};
