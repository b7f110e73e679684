#pragma once

#include "modsimrun.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Simulated Ethernet modules (modsim --udp) on one segment of the private
// network, with the journal of everything they received and sent.
class UdpModules
{
public:
    // Starts `count` modules whose ids follow from `seed`; true once modsim
    // says it listens. `extra` adds options such as faults.
    bool start(int count, int seed, const QStringList &extra = {}, int segment = 1);
    void stop() { run.stop(); }

    // The modules' uids, in modsim's order (modsim --list).
    QStringList uids() const { return listed; }
    QString errorText() const { return problem; }

    QList<QJsonObject> journal() const { return run.journal(); }
    // Journal lines whose key `key` has the value `value`, e.g. "dir" "rx".
    QList<QJsonObject> lines(const QString &key, const QString &value) const
    {
        return run.journalWhere(key, value);
    }

private:
    ModsimRun run;
    QStringList listed;
    QString problem;
};
