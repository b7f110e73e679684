#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Simulated Ethernet modules (modsim --udp) on one segment of the private
// network, with the journal of everything they received and sent.
class UdpModules
{
public:
    UdpModules() = default;
    ~UdpModules();
    UdpModules(const UdpModules &) = delete;
    UdpModules &operator=(const UdpModules &) = delete;

    // Starts `count` modules whose ids follow from `seed`; true once modsim
    // says it listens. `extra` adds options such as faults.
    bool start(int count, int seed, const QStringList &extra = {}, int segment = 1);
    void stop();

    // The modules' uids, in modsim's order (modsim --list).
    QStringList uids() const { return listed; }
    QString errorText() const { return problem; }

    QList<QJsonObject> journal() const;
    // Journal lines whose key `key` has the value `value`, e.g. "dir" "rx".
    QList<QJsonObject> lines(const QString &key, const QString &value) const;

private:
    QTemporaryDir folder;
    QProcess process;
    QStringList listed;
    QString problem;
};

// "fc16 starta100 count27 values[1,3,...]" for a journal request or reply.
QString describeExchange(const QJsonObject &line);
