#pragma once

#include "prj/document/configblock.h"
#include "prj/document/configfield.h"
#include "prj/document/moduleconfig.h"

#include <QJsonValue>
#include <QString>
#include <QVector>

// Two configurations compared field by field.
class ConfigDiff
{
public:
    struct Difference
    {
        ConfigBlock block = ConfigBlock::Uart;
        // Null when the block itself is on one side only.
        const ConfigField *field = nullptr;
        QJsonValue left; // undefined: the block is not on this side
        QJsonValue right;

        QString path() const { return field ? field->path() : configBlockName(block); }
        // The sides as people read them: secrets hidden, a missing block "-".
        QString leftText() const;
        QString rightText() const;
    };

    // Over the blocks of either side and the fields both hold; which MQTT
    // credentials count follows the left side's server type. A field one
    // side leaves out (a secret a file does not carry) is not compared.
    static QVector<Difference> compare(const ModuleConfig &left, const ModuleConfig &right);
    // The same over one block, which both sides hold.
    static QVector<Difference> compareBlock(const ModuleConfig &left, const ModuleConfig &right,
                                            ConfigBlock block);
    // The blocks with at least one difference, in reading order.
    static QVector<ConfigBlock> blocksOf(const QVector<Difference> &differences);
    // Whether two reads of a module found the same: its identity, its blocks
    // and every value a write of them carries, whichever server type a
    // field belongs to.
    static bool sameModule(const ModuleConfig &left, const ModuleConfig &right);
};
