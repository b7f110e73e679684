/*
 * Compares two configurations at two levels. compare() goes block by block: a block on both sides
 * is passed to compareBlock() for its fields, and a block on one side becomes a single difference
 * without a field. blocksOf() reduces such a list to the blocks concerned. sameModule() is a
 * separate, stricter test that does not use these lists.
 */
#include "configdiff.h"

namespace {

const char kAbsent[] = "-";

QString sideText(const ConfigField *field, const QJsonValue &value)
{
    // Tested before the field, since a block missing on this side has no field either. A defined
    // value without a field means the whole block is there.
    if (value.isUndefined()) {
        return QLatin1String(kAbsent);
    }
    return field ? field->displayText(value) : QStringLiteral("present");
}

} // namespace

QString ConfigDiff::Difference::leftText() const
{
    return sideText(field, left);
}

QString ConfigDiff::Difference::rightText() const
{
    return sideText(field, right);
}

QVector<ConfigDiff::Difference> ConfigDiff::compare(const ModuleConfig &left, const ModuleConfig &right)
{
    QVector<Difference> differences;
    for (ConfigBlock block : allConfigBlocks()) {
        const bool onLeft = left.hasBlock(block);
        const bool onRight = right.hasBlock(block);
        if (onLeft && onRight) {
            differences += compareBlock(left, right, block);
        } else if (onLeft || onRight) {
            Difference difference;
            difference.block = block;
            // True and undefined only mark presence; field stays null, which makes path() and the
            // side texts speak of the block.
            difference.left = onLeft ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined);
            difference.right = onRight ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined);
            differences.append(difference);
        }
    }
    return differences;
}

QVector<ConfigDiff::Difference> ConfigDiff::compareBlock(const ModuleConfig &left, const ModuleConfig &right,
                                                         ConfigBlock block)
{
    QVector<Difference> differences;
    for (const ConfigField *field : ConfigField::inBlock(block)) {
        const QString path = field->path();
        // Only the left side decides which fields apply, so swapping the arguments can change the
        // result.
        if (!field->appliesTo(left) || !left.hasField(block, path) || !right.hasField(block, path)) {
            continue;
        }
        const QJsonValue leftValue = field->value(left);
        const QJsonValue rightValue = field->value(right);
        if (leftValue != rightValue) {
            differences.append(Difference{block, field, leftValue, rightValue});
        }
    }
    return differences;
}

QVector<ConfigBlock> ConfigDiff::blocksOf(const QVector<Difference> &differences)
{
    QVector<ConfigBlock> blocks;
    for (ConfigBlock block : allConfigBlocks()) {
        for (const Difference &difference : differences) {
            if (difference.block == block) {
                blocks.append(block);
                // One difference is enough; stopping here keeps each block in the list once.
                break;
            }
        }
    }
    return blocks;
}

bool ConfigDiff::sameModule(const ModuleConfig &left, const ModuleConfig &right)
{
    // Equal block lists are required first, because the checks below test only the left side for a
    // block before reading both.
    if (left.device.uid != right.device.uid || left.device.model != right.device.model ||
        left.device.interfaceMask != right.device.interfaceMask || left.blocks() != right.blocks()) {
        return false;
    }
    for (const ConfigField &field : ConfigField::all()) {
        // Unlike compareBlock(), this does not skip fields that do not apply or were left out, so
        // a change in a currently unused credential still counts.
        if (left.hasBlock(field.block()) && field.value(left) != field.value(right)) {
            return false;
        }
    }
    // No document field, but the Ethernet block's write carries it back.
    return !left.eth || left.eth->ethProtocol == right.eth->ethProtocol;
}
