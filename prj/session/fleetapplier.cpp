/*
 * Runs read, plan and write for many modules side by side, with the pacer deciding when each one
 * begins. startModule() reads the module, planAndWrite() goes on from what was read, and each way
 * out emits one outcome signal and then calls moduleDone(). That call has to come exactly once per
 * module, since the pacer counts on it to start the next and to finish.
 */
#include "fleetapplier.h"

#include "prj/session/modulereader.h"

FleetApplier::FleetApplier(ResultRouter *router, const ModuleChannel::Timing &timing, int parallel,
                           QObject *parent)
    : QObject(parent), router(router), timing(timing), pacer(parallel)
{
    connect(&pacer, &FleetPacer::startModule, this, &FleetApplier::startModule);
    connect(&pacer, &FleetPacer::finished, this, &FleetApplier::finished);
}

void FleetApplier::apply(const QVector<Job> &modules, ModuleApplier::Restart restartWanted)
{
    jobs = modules;
    restart = restartWanted;
    pacer.start(jobs.size());
}

void FleetApplier::stop()
{
    pacer.stop();
}

// One module's work: its channel, reader and applier, gone together when
// done. The module is read again just before writing, so the plan works on
// what it holds now.
void FleetApplier::startModule(int index)
{
    const Job job = jobs.at(index);
    // Parent of everything made for this module, so deleting it ends the channel and reader, and
    // the connections that use it as context.
    auto *work = new QObject(this);
    auto *channel = new ModuleChannel(router, job.device.uid, timing, work);
    auto *reader = new ModuleReader(channel, work);
    connect(reader, &ModuleReader::finished, work, [this, work, channel, job](const ModuleConfig &current) {
        planAndWrite(work, channel, job, current);
    });
    connect(reader, &ModuleReader::failed, work, [this, work, job](const ExchangeFailure &failure) {
        emit moduleUnread(job.device, failure);
        pacer.moduleDone(work);
    });
    reader->readBlocks(job.device, job.document.blocks());
}

void FleetApplier::planAndWrite(QObject *work, ModuleChannel *channel, const Job &job,
                                const ModuleConfig &current)
{
    const RestorePlan plan = RestorePlan::make(job.document, current);
    if (!plan.canApply()) {
        emit moduleRefused(job.device, plan.problems);
        // Reported before moduleDone(), which may emit finished() at once: the last module's
        // outcome must come first.
        pacer.moduleDone(work);
        return;
    }
    auto *applier = new ModuleApplier(channel, work);
    connect(applier, &ModuleApplier::finished, work, [this, work, current, plan](const ApplyReport &report) {
        emit moduleApplied(current, plan, report);
        pacer.moduleDone(work);
    });
    applier->apply(plan, restart);
}
