#pragma once

#include "prj/config/moduleconfig.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

class UdPMbFunction;

// The Ethernet search: the device-information read to every module on the
// segment, answered by each of them, collected for a fixed wait. Several
// rounds (for lossy networks) are merged by uid. A module that reports the
// all-ones uid (its identity erased) cannot be addressed alone and is only
// counted.
class ModuleSearch : public QObject
{
    Q_OBJECT

public:
    explicit ModuleSearch(UdPMbFunction *function, QObject *parent = nullptr);

    void start(int waitMs, int rounds);

    // Modules (told apart by MAC) that answered with the all-ones uid.
    int withoutIdentity() const { return unaddressable.size(); }

signals:
    // Sorted by uid.
    void finished(const QVector<ModuleConfig::Device> &modules);

private:
    void sendRound();
    void roundOver();
    void collect(int err, int func, void *pData);

    UdPMbFunction *function;
    QTimer wait;
    int roundsLeft = 0;
    bool searching = false;
    QMap<QString, ModuleConfig::Device> found;
    QSet<quint64> unaddressable;
};
