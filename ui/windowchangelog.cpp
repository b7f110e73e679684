#include "windowchangelog.h"

#include "prj/session/applyreport.h"
#include "prj/session/blockrequests.h"
#include "prj/history/historyrecorder.h"
#include "windowhistory.h"

namespace {

const char kNotReadBack[] = "not read back";
const char kCommitted[] = "committed";
const char kRestartDone[] = "done";
const char kUnanswered[] = "no answer: the interface was closed";
const char kReadBackFailed[] = "failed";

QString failureText(int err)
{
    return QStringLiteral("failed: error %1").arg(err);
}

// Where the result stands among the request's results still to come, -1
// when it is none of them. A command-register result counts only with the
// request's word; a failed exchange may come back without any word.
int positionOf(const ModuleChannel::Request &request, int answered, const DeviceResult &result)
{
    for (int position = answered; position < request.expected.size(); ++position) {
        if (request.expected.at(position) != result.func) {
            continue;
        }
        const bool carriesWord = result.func == VirMbFunction::W_DEV_CMD_V1 && result.commandWord != 0;
        if (!carriesWord || result.commandWord == request.commandWord) {
            return position;
        }
    }
    return -1;
}

} // namespace

WindowChangeLog::WindowChangeLog(WindowHistory &history, QObject *parent) : QObject(parent), history(history)
{
}

void WindowChangeLog::expectWrite(const LinkTarget &target, const ModuleConfig &before,
                                  const ModuleConfig &written, ConfigBlock block)
{
    PendingChange change;
    change.entry = WindowHistory::stamp(target);
    change.entry.uid = before.device.uid;
    change.entry.model = before.device.model;
    change.entry.block = configBlockName(block);
    change.entry.before = HistoryRecorder::blockValues(before, block);
    change.entry.after = HistoryRecorder::blockValues(written, block, &before);
    change.entry.readBackResult = QLatin1String(kNotReadBack);
    change.request = BlockRequests::write(block, written);
    change.isWrite = true;
    change.block = block;
    change.before = before;
    change.written = written;
    pending[target.uid].append(change);
}

void WindowChangeLog::expectRestart(const LinkTarget &target, const ModuleConfig::Device &device)
{
    PendingChange change;
    change.entry = HistoryRecorder::fromRestart(WindowHistory::stamp(target), device, QString());
    change.request = BlockRequests::restart();
    pending[target.uid].append(change);
}

bool WindowChangeLog::takeResult(int err, VirMbFunction::EFUNC func, void *data, const QString &uid)
{
    if (!pending.contains(uid)) {
        return false;
    }
    const DeviceResult result = DeviceResult::copy(err, func, data, uid);
    int position = 0;
    const int index = awaiting(uid, result, &position);
    if (index < 0) {
        return false;
    }
    PendingChange &change = pending[uid][index];
    change.answered = position + 1;
    if (change.readingBack) {
        takeReadBack(uid, index, result);
        return true;
    }
    advance(uid, index, result);
    return false;
}

// The oldest change whose request waits for the result. A commit also
// closes a write whose own answer never came.
int WindowChangeLog::awaiting(const QString &uid, const DeviceResult &result, int *position) const
{
    const QVector<PendingChange> &changes = pending[uid];
    for (int index = 0; index < changes.size(); ++index) {
        *position = positionOf(changes.at(index).request, changes.at(index).answered, result);
        if (*position >= 0) {
            return index;
        }
    }
    return -1;
}

// A write's failure is told with its commit's answer; a write that went
// through, committed, is read back before it becomes a row.
void WindowChangeLog::advance(const QString &uid, int index, const DeviceResult &result)
{
    PendingChange &change = pending[uid][index];
    const bool last = change.answered == change.request.expected.size();
    if (!last) {
        if (result.err != 0) {
            change.writeError = failureText(result.err);
        }
        return;
    }
    if (result.err != 0 || !change.writeError.isEmpty()) {
        record(uid, index, change.writeError.isEmpty() ? failureText(result.err) : change.writeError);
    } else if (!change.isWrite) {
        record(uid, index, QLatin1String(kRestartDone));
    } else {
        change.request = BlockRequests::read(change.block);
        change.answered = 0;
        change.readingBack = true;
        emit readBackWanted(uid, change.block);
    }
}

// The read that follows a committed write, compared with what was written
// the way the command line compares its own writes.
void WindowChangeLog::takeReadBack(const QString &uid, int index, const DeviceResult &result)
{
    const PendingChange change = pending[uid].at(index);
    takeOut(uid, index);
    if (result.err != 0) {
        HistoryEntry entry = change.entry;
        entry.commitResult = QLatin1String(kCommitted);
        // The command line's word for it; the error number goes to the hint.
        entry.readBackResult = QLatin1String(kReadBackFailed);
        emit readBackFailed(change.block, result.err);
        history.record({entry});
        return;
    }
    ModuleConfig found = change.written;
    BlockRequests::store(change.block, result, &found);
    ApplyReport report;
    ApplyReport::Block outcome;
    outcome.block = change.block;
    outcome.mismatches = ConfigDiff::compareBlock(change.written, found, change.block);
    outcome.outcome =
        outcome.mismatches.isEmpty() ? ApplyReport::Outcome::Verified : ApplyReport::Outcome::Mismatch;
    report.blocks.append(outcome);
    emit writeChecked(change.block, outcome.mismatches);
    history.record(HistoryRecorder::fromApply(change.entry, change.before, change.written, report));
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
            if (change.readingBack) {
                entry.commitResult = QLatin1String(kCommitted);
                entry.readBackResult = QLatin1String(kUnanswered);
            } else {
                entry.commitResult =
                    change.writeError.isEmpty() ? QLatin1String(kUnanswered) : change.writeError;
            }
            entries.append(entry);
        }
    }
    pending.clear();
    history.record(entries);
}
