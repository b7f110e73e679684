#pragma once

#include "prj/session/applyreport.h"
#include "prj/document/configproblem.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/fleetpacer.h"
#include "prj/session/moduleapplier.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"
#include "prj/document/restoreplan.h"

#include <QObject>
#include <QVector>

class ResultRouter;

// Applies documents to many modules of one Ethernet segment at once. Each
// module goes through its own steps in order (read what the document
// touches, plan, write the changed blocks with their commits, read back,
// restart when asked), while up to `parallel` modules are in progress:
// modules are addressed by uid, so they do not wait for one another.
class FleetApplier : public QObject
{
    Q_OBJECT

public:
    struct Job
    {
        ModuleConfig::Device device; // from the search
        ModuleConfig document;       // the fields to put in
    };

    FleetApplier(ResultRouter *router, const ModuleChannel::Timing &timing, int parallel,
                 QObject *parent = nullptr);

    void apply(const QVector<Job> &jobs, ModuleApplier::Restart restart);
    // Starts no further module; those in progress finish and are told.
    void stop();

signals:
    // The module went through the apply; before: what it held.
    void moduleApplied(const ModuleConfig &before, const RestorePlan &plan, const ApplyReport &report);
    // Read again, the module no longer takes the document; nothing written.
    void moduleRefused(const ModuleConfig::Device &device, const QVector<ConfigProblem> &problems);
    // The read before writing failed; nothing written.
    void moduleUnread(const ModuleConfig::Device &device, const ExchangeFailure &failure);
    // After the last module in progress, once the queue is done or stopped.
    void finished();

private:
    void startModule(int index);
    void planAndWrite(QObject *work, ModuleChannel *channel, const Job &job, const ModuleConfig &current);

    ResultRouter *router;
    ModuleChannel::Timing timing;
    FleetPacer pacer;
    ModuleApplier::Restart restart = ModuleApplier::Restart::No;
    QVector<Job> jobs;
};
