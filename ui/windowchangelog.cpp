/*
 * Follows writes and restarts from the moment they are sent until their outcome can go into the
 * history. expectWrite() and expectRestart() queue a change under its module's uid, takeResult()
 * feeds an answer to the first change awaiting it, and settle() acts on the state the follower
 * reaches. For a committed write it emits readBackWanted(); whoever is connected has to send that
 * read, whose result comes back through takeResult(). A change leaves pending before its row is
 * recorded, and a module without changes has no key there.
 */
#include "windowchangelog.h"

#include "prj/session/applyreport.h"
#include "prj/session/blockrequests.h"
#include "prj/history/historyrecorder.h"
#include "windowhistory.h"

namespace {

// Stored in the history rows as they stand and not passed through tr(), so the interface language
// does not change them.
const char kNotReadBack[] = "not read back";
const char kCommitted[] = "committed";
const char kRestartDone[] = "done";
const char kUnanswered[] = "no answer: the interface was closed";
const char kReadBackFailed[] = "failed";

QString failureText(int err)
{
    return QStringLiteral("failed: error %1").arg(err);
}

} // namespace

WindowChangeLog::WindowChangeLog(WindowHistory &history, QObject *parent) : QObject(parent), history(history)
{
}

void WindowChangeLog::expectWrite(const LinkTarget &target, const ModuleConfig &before,
                                  const ModuleConfig &written, ConfigBlock block)
{
    HistoryEntry entry = WindowHistory::stamp(target);
    entry.uid = before.device.uid;
    entry.model = before.device.model;
    entry.block = configBlockName(block);
    entry.before = HistoryRecorder::blockValues(before, block);
    entry.after = HistoryRecorder::blockValues(written, block, &before);
    // Stands in the row if the write or its commit fails, as record() then fills in commitResult
    // alone.
    entry.readBackResult = QLatin1String(kNotReadBack);
    pending[target.uid].append(PendingChange{entry, BlockRequests::followWrite(block, written), before});
}

void WindowChangeLog::expectRestart(const LinkTarget &target, const ModuleConfig::Device &device)
{
    const HistoryEntry entry = HistoryRecorder::fromRestart(WindowHistory::stamp(target), device, QString());
    pending[target.uid].append(PendingChange{entry, BlockRequests::followRestart(), ModuleConfig()});
}

// The oldest change that awaits the result takes it.
bool WindowChangeLog::takeResult(int err, VirMbFunction::EFUNC func, void *data, const QString &uid)
{
    // Checked first because pending[uid] below would add an empty list for a module from which
    // nothing is awaited.
    if (!pending.contains(uid)) {
        return false;
    }
    const DeviceResult result = DeviceResult::copy(err, func, data, uid);
    QVector<PendingChange> &changes = pending[uid];
    for (int index = 0; index < changes.size(); ++index) {
        WriteFollower &follower = changes[index].follower;
        if (!follower.awaits(result)) {
            continue;
        }
        // Asked before take(), which moves the state on. For a good write the commit's answer
        // brings ReadBackDue and returns false, and the read after it returns true.
        const bool readBack = follower.state() == WriteFollower::State::ReadBackDue;
        follower.take(result);
        // settle() may remove the change, so follower must not be used after it.
        settle(uid, index);
        return readBack;
    }
    return false;
}

// What the change's state asks for: nothing while it waits, the read-back
// once committed, else its row.
void WindowChangeLog::settle(const QString &uid, int index)
{
    const WriteFollower &follower = pending[uid].at(index).follower;
    switch (follower.state()) {
    case WriteFollower::State::Waiting:
        return;
    case WriteFollower::State::ReadBackDue:
        emit readBackWanted(uid, follower.block());
        return;
    case WriteFollower::State::Restarted:
        record(uid, index, QLatin1String(kRestartDone));
        emit restarted(uid);
        return;
    case WriteFollower::State::Failed:
        // A failed read-back still means a committed write, so it goes to recordReadBack(); a
        // failure at an earlier step is the commit result itself.
        if (follower.failure().step != WriteFollower::Step::ReadBack) {
            record(uid, index, failureText(follower.failure().code));
            return;
        }
        break;
    case WriteFollower::State::Verified:
    case WriteFollower::State::Mismatch:
        break;
    }
    recordReadBack(uid, index);
}

// The read that follows a committed write, compared with what was written
// the way the command line compares its own writes.
void WindowChangeLog::recordReadBack(const QString &uid, int index)
{
    // A copy, since takeOut() removes the element; a slot that calls back during the signals below
    // then finds the change gone already.
    const PendingChange change = pending[uid].at(index);
    const WriteFollower &follower = change.follower;
    takeOut(uid, index);
    if (follower.state() == WriteFollower::State::Failed) {
        HistoryEntry entry = change.entry;
        entry.commitResult = QLatin1String(kCommitted);
        // The command line's word for it; the error number goes to the hint.
        entry.readBackResult = QLatin1String(kReadBackFailed);
        emit readBackFailed(follower.block(), follower.failure().code);
        history.record({entry});
        return;
    }
    ApplyReport report;
    // A report of one block, the form fromApply() takes to make the rows.
    ApplyReport::Block outcome;
    outcome.block = follower.block();
    outcome.mismatches = follower.differences();
    outcome.outcome = follower.state() == WriteFollower::State::Verified ? ApplyReport::Outcome::Verified
                                                                         : ApplyReport::Outcome::Mismatch;
    report.blocks.append(outcome);
    emit writeChecked(follower.block(), outcome.mismatches);
    history.record(HistoryRecorder::fromApply(change.entry, change.before, follower.written(), report));
}

void WindowChangeLog::record(const QString &uid, int index, const QString &commitResult)
{
    HistoryEntry entry = pending[uid].at(index).entry;
    entry.commitResult = commitResult;
    takeOut(uid, index);
    history.record({entry});
}

void WindowChangeLog::takeOut(const QString &uid, int index)
{
    QVector<PendingChange> &changes = pending[uid];
    changes.remove(index);
    // Keeps contains() in takeResult() meaning that something still waits.
    if (changes.isEmpty()) {
        pending.remove(uid);
    }
}

void WindowChangeLog::abandonPending()
{
    QVector<HistoryEntry> entries;
    for (const QVector<PendingChange> &changes : qAsConst(pending)) {
        for (const PendingChange &change : changes) {
            HistoryEntry entry = change.entry;
            // Committed but not read back yet: the row says so in two fields, while a change still
            // short of that gets its error number or the no-answer text as commitResult.
            if (change.follower.state() == WriteFollower::State::ReadBackDue) {
                entry.commitResult = QLatin1String(kCommitted);
                entry.readBackResult = QLatin1String(kUnanswered);
            } else {
                entry.commitResult = change.follower.hasFailed() ? failureText(change.follower.failure().code)
                                                                 : QLatin1String(kUnanswered);
            }
            entries.append(entry);
        }
    }
    pending.clear();
    history.record(entries);
}
