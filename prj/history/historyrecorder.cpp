/*
 * Builds history entries by copying a stamp and filling in the device, the block and the results.
 * fromApply() goes through the report's blocks in order, skips the unchanged ones and puts a
 * restart entry last if there was one. The values before and after come from blockValues(), which
 * needs the earlier configuration to tell whether a secret changed.
 */
#include "historyrecorder.h"

#include "prj/document/configfield.h"

#include <QJsonDocument>
#include <QJsonObject>

const char HistoryRecorder::kSecretChanged[] = "changed";

namespace {

// With no earlier configuration, or one that lacks the field, there is nothing to compare and the
// answer is false.
bool secretChanged(const ConfigField &field, const ModuleConfig &config, const ModuleConfig *previous)
{
    return previous && previous->hasField(field.block(), field.path()) &&
           field.value(*previous) != field.value(config);
}

QString readBackText(const ApplyReport::Block &block)
{
    switch (block.outcome) {
    case ApplyReport::Outcome::Verified:
        return QStringLiteral("verified");
    // Only the paths of the differing fields are listed, not their values, as in "mismatch: a, b"
    // for two differences.
    case ApplyReport::Outcome::Mismatch: {
        QStringList paths;
        for (const ConfigDiff::Difference &difference : block.mismatches) {
            paths << difference.path();
        }
        return QStringLiteral("mismatch: ") + paths.join(QStringLiteral(", "));
    }
    case ApplyReport::Outcome::Failed:
        return QStringLiteral("failed");
    case ApplyReport::Outcome::Unchanged:
        break;
    }
    return QString();
}

// A block fails either in its write or in the read-back after the commit.
QString commitText(const ApplyReport::Block &block)
{
    // A failure during read-back still means the write went through: this gives "committed" while
    // readBackText() gives "failed". A failed write gives "failed: " and the reason here.
    if (block.outcome == ApplyReport::Outcome::Failed && !block.failedOnReadBack) {
        return QStringLiteral("failed: ") + block.failure.text();
    }
    return QStringLiteral("committed");
}

} // namespace

QString HistoryRecorder::transportText(const LinkTarget &target)
{
    if (target.transport == Transport::Ethernet) {
        return QStringLiteral("ethernet uid ") + target.uid;
    }
    return QStringLiteral("serial %1 address %2").arg(target.portName).arg(target.address);
}

QString HistoryRecorder::blockValues(const ModuleConfig &config, ConfigBlock block,
                                     const ModuleConfig *previous)
{
    // An empty string means the block is absent. A block that is present but has no field to show
    // gives "{}" instead.
    if (!config.hasBlock(block)) {
        return QString();
    }
    QJsonObject values;
    for (const ConfigField *field : ConfigField::inBlock(block)) {
        if (!config.hasField(block, field->path()) || !field->appliesTo(config)) {
            continue;
        }
        // A secret that did not change is left out altogether, key included. Without previous that
        // holds for every secret, so the before side never mentions one.
        if (!field->isSecret()) {
            values.insert(field->key(), field->value(config));
        } else if (secretChanged(*field, config, previous)) {
            values.insert(field->key(), QLatin1String(kSecretChanged));
        }
    }
    // QJsonObject keeps its keys sorted, so equal values give equal text whatever the order of the
    // fields.
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

HistoryEntry HistoryRecorder::blockEntry(const HistoryEntry &stamp, const ModuleConfig &before,
                                         const ModuleConfig &wanted, const ApplyReport::Block &block)
{
    HistoryEntry entry = stamp;
    // The wanted configuration may come without a device identity; the one read before the write
    // then fills the gap, separately for uid and model.
    entry.uid = wanted.device.uid.isEmpty() ? before.device.uid : wanted.device.uid;
    entry.model = wanted.device.model.isEmpty() ? before.device.model : wanted.device.model;
    entry.block = configBlockName(block.block);
    entry.before = blockValues(before, block.block);
    // Passing before is what lets a changed secret show up on this side.
    entry.after = blockValues(wanted, block.block, &before);
    entry.commitResult = commitText(block);
    entry.readBackResult = readBackText(block);
    return entry;
}

QVector<HistoryEntry> HistoryRecorder::fromApply(const HistoryEntry &stamp, const ModuleConfig &before,
                                                 const ModuleConfig &wanted, const ApplyReport &report)
{
    QVector<HistoryEntry> entries;
    for (const ApplyReport::Block &block : report.blocks) {
        if (block.outcome != ApplyReport::Outcome::Unchanged) {
            entries.append(blockEntry(stamp, before, wanted, block));
        }
    }
    // Any other restart outcome adds no entry, so a report with two written blocks and a finished
    // restart gives three entries.
    if (report.restart == ApplyReport::RestartOutcome::Done) {
        entries.append(fromRestart(stamp, wanted.device, QStringLiteral("done")));
    } else if (report.restart == ApplyReport::RestartOutcome::Failed) {
        entries.append(
            fromRestart(stamp, wanted.device, QStringLiteral("failed: ") + report.restartFailure.text()));
    }
    return entries;
}

HistoryEntry HistoryRecorder::fromRestart(const HistoryEntry &stamp, const ModuleConfig::Device &device,
                                          const QString &result)
{
    // The value and read-back columns are not set here and stay as the stamp has them.
    HistoryEntry entry = stamp;
    entry.uid = device.uid;
    entry.model = device.model;
    entry.block = QStringLiteral("restart");
    entry.commitResult = result;
    return entry;
}
