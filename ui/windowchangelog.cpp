#include "windowchangelog.h"

#include "prj/config/applyreport.h"
#include "prj/config/blockrequests.h"
#include "prj/config/deviceresult.h"
#include "prj/history/historyrecorder.h"
#include "windowhistory.h"

namespace {

const char kNotReadBack[] = "not read back";
const char kCommitted[] = "committed";
const char kRestartDone[] = "done";
const char kUnanswered[] = "no answer: the interface was closed";

QString failureText(int err)
{
    return QStringLiteral("failed: error %1").arg(err);
}

// The block a write result reports on; false for any other result.
bool writtenBlock(VirMbFunction::EFUNC func, ConfigBlock *block)
{
    switch (func) {
    case VirMbFunction::W_UART_CONF_V1:
        *block = ConfigBlock::Uart;
        return true;
    case VirMbFunction::W_ETH_CONF_V1:
        *block = ConfigBlock::Ethernet;
        return true;
    case VirMbFunction::W_MQTT_CONF_V1:
        *block = ConfigBlock::Mqtt;
        return true;
    case VirMbFunction::W_CAN_CONF_V1:
        *block = ConfigBlock::Can;
        return true;
    default:
        return false;
    }
}

// The block a read result reports on; false for any other result.
bool readBlock(VirMbFunction::EFUNC func, ConfigBlock *block)
{
    switch (func) {
    case VirMbFunction::R_UART_CONF_V1:
        *block = ConfigBlock::Uart;
        return true;
    case VirMbFunction::R_ETH_CONF_V1:
        *block = ConfigBlock::Ethernet;
        return true;
    case VirMbFunction::R_MQTT_CONF_V1:
        *block = ConfigBlock::Mqtt;
        return true;
    case VirMbFunction::R_CAN_CONF_V1:
        *block = ConfigBlock::Can;
        return true;
    default:
        return false;
    }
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
    change.stage = Stage::AwaitingWrite;
    change.block = block;
    change.before = before;
    change.written = written;
    expect(target.uid, change);
}

void WindowChangeLog::expectRestart(const LinkTarget &target, const ModuleConfig::Device &device)
{
    PendingChange change;
    change.entry = HistoryRecorder::fromRestart(WindowHistory::stamp(target), device, QString());
    change.stage = Stage::AwaitingRestart;
    expect(target.uid, change);
}

void WindowChangeLog::expect(const QString &uid, const PendingChange &change)
{
    pending[uid].append(change);
}

bool WindowChangeLog::takeResult(int err, VirMbFunction::EFUNC func, void *data, const QString &uid)
{
    if (!pending.contains(uid)) {
        return false;
    }
    ConfigBlock block = ConfigBlock::Uart;
    if (writtenBlock(func, &block)) {
        takeWriteResult(err, block, uid);
    } else if (func == VirMbFunction::W_DEV_CMD_V1) {
        takeCommandResult(err, data, uid);
    } else if (readBlock(func, &block)) {
        return takeReadResult(err, func, block, data, uid);
    }
    return false;
}

void WindowChangeLog::takeWriteResult(int err, ConfigBlock block, const QString &uid)
{
    for (PendingChange &change : pending[uid]) {
        if (change.stage == Stage::AwaitingWrite && change.block == block) {
            change.stage = Stage::AwaitingCommit;
            change.writeError = err != 0 ? failureText(err) : QString();
            return;
        }
    }
}

// The command register answers both the commit behind every write and the
// restart; the word sent tells them apart. A failed exchange may come back
// without it, and then answers whichever of them is oldest.
void WindowChangeLog::takeCommandResult(int err, const void *data, const QString &uid)
{
    const auto *record = static_cast<const MB_DATA *>(data);
    const bool hasWord = record && !record->dataUnit.values().isEmpty();
    const QString result = err != 0 ? failureText(err) : QString();
    const QVector<PendingChange> &changes = pending[uid];
    int restart = -1;
    int commit = -1;
    for (int index = changes.size() - 1; index >= 0; --index) {
        const Stage stage = changes.at(index).stage;
        if (stage == Stage::AwaitingRestart) {
            restart = index;
        } else if (stage == Stage::AwaitingWrite || stage == Stage::AwaitingCommit) {
            commit = index;
        }
    }
    if (hasWord && record->dataUnit.value(0) == RESTART_CMD) {
        complete(uid, restart, result.isEmpty() ? QLatin1String(kRestartDone) : result);
    } else if (hasWord && record->dataUnit.value(0) == COMMIT_CMD) {
        complete(uid, commit, result.isEmpty() ? QLatin1String(kCommitted) : result);
    } else {
        complete(uid, restart < 0 || (commit >= 0 && commit < restart) ? commit : restart, result);
    }
}

// A commit also closes a write whose own answer never came. A write that
// went through, committed, is read back before it becomes a row.
void WindowChangeLog::complete(const QString &uid, int index, const QString &result)
{
    if (index < 0) {
        return;
    }
    PendingChange &change = pending[uid][index];
    if (change.stage != Stage::AwaitingRestart && change.writeError.isEmpty() &&
        result == QLatin1String(kCommitted)) {
        change.stage = Stage::AwaitingReadBack;
        emit readBackWanted(uid, change.block);
        return;
    }
    HistoryEntry entry = change.entry;
    entry.commitResult = change.writeError.isEmpty() ? result : change.writeError;
    takeOut(uid, index);
    history.record({entry});
}

// The read that follows a committed write, compared with what was written
// the way the command line compares its own writes.
bool WindowChangeLog::takeReadResult(int err, VirMbFunction::EFUNC func, ConfigBlock block, void *data,
                                     const QString &uid)
{
    const QVector<PendingChange> &changes = pending[uid];
    int index = 0;
    while (index < changes.size() &&
           (changes.at(index).stage != Stage::AwaitingReadBack || changes.at(index).block != block)) {
        ++index;
    }
    if (index == changes.size()) {
        return false;
    }
    const PendingChange change = changes.at(index);
    takeOut(uid, index);
    if (err != 0) {
        HistoryEntry entry = change.entry;
        entry.commitResult = QLatin1String(kCommitted);
        entry.readBackResult = failureText(err);
        emit readBackFailed(block, err);
        history.record({entry});
        return true;
    }
    ModuleConfig found = change.written;
    BlockRequests::store(block, DeviceResult::copy(err, func, data, uid), &found);
    ApplyReport report;
    ApplyReport::Block outcome;
    outcome.block = block;
    outcome.mismatches = ConfigDiff::compareBlock(change.written, found, block);
    outcome.outcome =
        outcome.mismatches.isEmpty() ? ApplyReport::Outcome::Verified : ApplyReport::Outcome::Mismatch;
    report.blocks.append(outcome);
    emit writeChecked(block, outcome.mismatches);
    history.record(HistoryRecorder::fromApply(change.entry, change.before, change.written, report));
    return true;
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
            if (change.stage == Stage::AwaitingReadBack) {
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
