#include "fleetapplier.h"

#include "prj/config/modulereader.h"

FleetApplier::FleetApplier(ResultRouter *router, const ModuleChannel::Timing &timing, int parallel,
                           QObject *parent)
    : QObject(parent), router(router), timing(timing), parallel(qMax(1, parallel))
{
}

void FleetApplier::apply(const QVector<Job> &jobs, ModuleApplier::Restart restartWanted)
{
    queue = jobs;
    restart = restartWanted;
    if (queue.isEmpty()) {
        QMetaObject::invokeMethod(this, &FleetApplier::finished, Qt::QueuedConnection);
        return;
    }
    while (running < parallel && !queue.isEmpty()) {
        startNext();
    }
}

// The modules in progress end as they would: each one's finish, once the
// last is done, brings `finished`.
void FleetApplier::stop()
{
    queue.clear();
}

// One module's work: its channel, reader and applier, gone together when
// done. The module is read again just before writing, so the plan works on
// what it holds now.
void FleetApplier::startNext()
{
    const Job job = queue.takeFirst();
    auto *work = new QObject(this);
    auto *channel = new ModuleChannel(router, job.device.uid, timing, work);
    auto *reader = new ModuleReader(channel, work);
    connect(reader, &ModuleReader::finished, work, [this, work, channel, job](const ModuleConfig &current) {
        planAndWrite(work, channel, job, current);
    });
    connect(reader, &ModuleReader::failed, work, [this, work, job](const ExchangeFailure &failure) {
        emit moduleUnread(job.device, failure);
        moduleDone(work);
    });
    ++running;
    reader->readBlocks(job.device, job.document.blocks());
}

void FleetApplier::planAndWrite(QObject *work, ModuleChannel *channel, const Job &job,
                                const ModuleConfig &current)
{
    const RestorePlan plan = RestorePlan::make(job.document, current);
    if (!plan.canApply()) {
        emit moduleRefused(job.device, plan.problems);
        moduleDone(work);
        return;
    }
    auto *applier = new ModuleApplier(channel, work);
    connect(applier, &ModuleApplier::finished, work, [this, work, current, plan](const ApplyReport &report) {
        emit moduleApplied(current, plan, report);
        moduleDone(work);
    });
    applier->apply(plan, restart);
}

void FleetApplier::moduleDone(QObject *work)
{
    work->deleteLater();
    --running;
    if (!queue.isEmpty()) {
        startNext();
    } else if (running == 0) {
        emit finished();
    }
}
