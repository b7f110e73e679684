#include "windowchangelog.h"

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

} // namespace

void WindowChangeLog::expectWrite(const LinkTarget &target, const ModuleConfig &before,
                                  const ModuleConfig &written, ConfigBlock block)
{
    HistoryEntry entry = WindowHistory::stamp(target);
    entry.uid = before.device.uid;
    entry.model = before.device.model;
    entry.block = configBlockName(block);
    entry.before = HistoryRecorder::blockValues(before, block);
    entry.after = HistoryRecorder::blockValues(written, block, &before);
    entry.readBackResult = QLatin1String(kNotReadBack);
    expect(target.uid, entry, Stage::AwaitingWrite);
}

void WindowChangeLog::expectRestart(const LinkTarget &target, const ModuleConfig::Device &device)
{
    expect(target.uid, HistoryRecorder::fromRestart(WindowHistory::stamp(target), device, QString()),
           Stage::AwaitingRestart);
}

void WindowChangeLog::expect(const QString &uid, const HistoryEntry &entry, Stage stage)
{
    PendingChange change;
    change.entry = entry;
    change.stage = stage;
    pending[uid].append(change);
}

void WindowChangeLog::takeResult(int err, VirMbFunction::EFUNC func, const void *data, const QString &uid)
{
    if (!pending.contains(uid)) {
        return;
    }
    ConfigBlock block = ConfigBlock::Uart;
    if (writtenBlock(func, &block)) {
        takeWriteResult(err, block, uid);
    } else if (func == VirMbFunction::W_DEV_CMD_V1) {
        takeCommandResult(err, data, uid);
    }
}

void WindowChangeLog::takeWriteResult(int err, ConfigBlock block, const QString &uid)
{
    const QString name = configBlockName(block);
    for (PendingChange &change : pending[uid]) {
        if (change.stage == Stage::AwaitingWrite && change.entry.block == name) {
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
    if (hasWord && record->dataUnit.value(0) == RESTART_CMD) {
        complete(uid, Stage::AwaitingRestart, result.isEmpty() ? QLatin1String(kRestartDone) : result);
    } else if (hasWord && record->dataUnit.value(0) == COMMIT_CMD) {
        complete(uid, Stage::AwaitingCommit, result.isEmpty() ? QLatin1String(kCommitted) : result);
    } else {
        complete(uid, pending.value(uid).constFirst().stage, result);
    }
}

// The oldest change at that stage (a commit also closes a write whose own
// answer never came) is recorded with the result.
void WindowChangeLog::complete(const QString &uid, Stage stage, const QString &result)
{
    QVector<PendingChange> &changes = pending[uid];
    for (int index = 0; index < changes.size(); ++index) {
        const PendingChange &change = changes.at(index);
        const bool restart = change.stage == Stage::AwaitingRestart;
        if (restart != (stage == Stage::AwaitingRestart)) {
            continue;
        }
        HistoryEntry entry = change.entry;
        entry.commitResult = change.writeError.isEmpty() ? result : change.writeError;
        changes.remove(index);
        if (changes.isEmpty()) {
            pending.remove(uid);
        }
        history.record({entry});
        return;
    }
}

void WindowChangeLog::abandonPending()
{
    QVector<HistoryEntry> entries;
    for (const QVector<PendingChange> &changes : qAsConst(pending)) {
        for (const PendingChange &change : changes) {
            HistoryEntry entry = change.entry;
            entry.commitResult = change.writeError.isEmpty() ? QLatin1String(kUnanswered) : change.writeError;
            entries.append(entry);
        }
    }
    pending.clear();
    history.record(entries);
}
