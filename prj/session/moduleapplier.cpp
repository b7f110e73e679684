/*
 * Carries out one plan as a chain of asynchronous steps, each begun by the end of the one before.
 * writeNext() empties toWrite block by block, readBack() asks for what was written, compare() or
 * readBackFailed() settles those outcomes, and restartIfAsked() ends the run with finished(). The
 * report fills up along the way and goes out with that signal. The steps share the members, so
 * another apply() has to wait for finished().
 */
#include "moduleapplier.h"

#include "prj/session/blockrequests.h"

ModuleApplier::ModuleApplier(ModuleChannel *channel, QObject *parent)
    : QObject(parent), channel(channel), reader(channel)
{
    connect(&reader, &ModuleReader::finished, this, &ModuleApplier::compare);
    connect(&reader, &ModuleReader::failed, this, &ModuleApplier::readBackFailed);
}

void ModuleApplier::apply(const RestorePlan &plan, Restart restart)
{
    wanted = plan.wanted;
    restartWanted = restart;
    toWrite = plan.changedBlocks;
    written.clear();
    found = ModuleConfig();
    report = ApplyReport();
    // Wanted blocks that the plan leaves unwritten get an entry too, so the report covers the
    // whole document.
    for (ConfigBlock block : wanted.blocks()) {
        ApplyReport::Block entry;
        entry.block = block;
        report.blocks.append(entry);
    }
    // From the event loop, so a caller always hears of the end after this returns.
    QMetaObject::invokeMethod(this, &ModuleApplier::writeNext, Qt::QueuedConnection);
}

ApplyReport::Block *ModuleApplier::reportOf(ConfigBlock block)
{
    for (ApplyReport::Block &entry : report.blocks) {
        if (entry.block == block) {
            return &entry;
        }
    }
    return nullptr;
}

void ModuleApplier::writeNext()
{
    if (toWrite.isEmpty()) {
        readBack();
        return;
    }
    const ConfigBlock block = toWrite.takeFirst();
    channel->request(
        BlockRequests::write(block, wanted), this,
        [this, block](const QVector<DeviceResult> &results) {
            // The results arrive together once the last expected one is in. The follower takes
            // them in that order, then waits in written for the read-back.
            WriteFollower follower = BlockRequests::followWrite(block, wanted);
            for (const DeviceResult &result : results) {
                follower.take(result);
            }
            written.append(follower);
            writeNext();
        },
        [this, block](const ExchangeFailure &failure) {
            // A failed write does not stop the run: the block stays out of written, so it is not
            // read back, and the next one is tried.
            ApplyReport::Block *entry = reportOf(block);
            entry->outcome = ApplyReport::Outcome::Failed;
            entry->failure = failure;
            writeNext();
        });
}

void ModuleApplier::readBack()
{
    // Either nothing had to change or no write went through, so there is nothing to compare and
    // only the restart is left to decide.
    if (written.isEmpty()) {
        restartIfAsked();
        return;
    }
    QVector<ConfigBlock> blocks;
    for (const WriteFollower &follower : qAsConst(written)) {
        blocks.append(follower.block());
    }
    reader.readBlocks(wanted.device, blocks);
}

void ModuleApplier::compare(const ModuleConfig &readBackConfig)
{
    found = readBackConfig;
    for (WriteFollower &follower : written) {
        ApplyReport::Block *entry = reportOf(follower.block());
        const bool verified = follower.takeReadBack(found) == WriteFollower::State::Verified;
        entry->mismatches = follower.differences();
        entry->outcome = verified ? ApplyReport::Outcome::Verified : ApplyReport::Outcome::Mismatch;
    }
    restartIfAsked();
}

void ModuleApplier::readBackFailed(const ExchangeFailure &failure)
{
    // The reader reports one failure for the whole read, so it is entered for each written block;
    // failedOnReadBack tells these from blocks whose write failed.
    for (const WriteFollower &follower : qAsConst(written)) {
        ApplyReport::Block *entry = reportOf(follower.block());
        entry->outcome = ApplyReport::Outcome::Failed;
        entry->failure = failure;
        entry->failedOnReadBack = true;
    }
    restartIfAsked();
}

// A restart makes what was committed take effect: not after a block that
// did not go through.
void ModuleApplier::restartIfAsked()
{
    if (restartWanted == Restart::No) {
        emit finished(report);
        return;
    }
    if (!report.allWentThrough()) {
        report.restart = ApplyReport::RestartOutcome::Skipped;
        emit finished(report);
        return;
    }
    channel->request(
        BlockRequests::restart(), this,
        [this](const QVector<DeviceResult> &) {
            report.restart = ApplyReport::RestartOutcome::Done;
            emit finished(report);
        },
        [this](const ExchangeFailure &failure) {
            report.restart = ApplyReport::RestartOutcome::Failed;
            report.restartFailure = failure;
            emit finished(report);
        });
}
