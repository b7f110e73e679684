#pragma once

#include "prj/document/configblock.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/fleetpacer.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"

#include <QObject>
#include <QVector>

class ResultRouter;

// Reads many modules of one Ethernet segment at once: each module's
// requests wait for one another, while up to `parallel` modules are in
// progress. The modules' device information is known (from the search).
class FleetReader : public QObject
{
    Q_OBJECT

public:
    FleetReader(ResultRouter *router, const ModuleChannel::Timing &timing, int parallel,
                QObject *parent = nullptr);

    // Every module's blocks among those given (that it announces).
    void read(const QVector<ModuleConfig::Device> &modules, const QVector<ConfigBlock> &blocks);
    // Starts no further module; those in progress finish, then finished()
    // comes. Returns how many modules were never started.
    int stop();

signals:
    void moduleRead(const ModuleConfig &config);
    void moduleFailed(const ModuleConfig::Device &device, const ExchangeFailure &failure);
    void finished();

private:
    void startModule(int index);

    ResultRouter *router;
    ModuleChannel::Timing timing;
    FleetPacer pacer;
    QVector<ModuleConfig::Device> modules;
    QVector<ConfigBlock> blocks;
};
