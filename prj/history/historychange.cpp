/*
 * Turns the two JSON sides of a history row into a list of field entries ready to show. The sides
 * are parsed, their keys merged into one order, and each key looked up in the field table as
 * block.key, which decides how its values are worded and whether they are withheld. changes()
 * filters what fields() gives, so both treat secrets alike.
 */
#include "historychange.h"

#include "prj/document/configfield.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char kAbsent[] = "-";

QJsonObject objectOf(const QString &side)
{
    // Text that does not parse, or holds an array, gives an empty object here, so it reads as a
    // side without fields.
    return QJsonDocument::fromJson(side.toUtf8()).object();
}

// The block's own fields first, as documents list them, then whatever else
// the row holds.
QStringList keysInOrder(const QString &block, const QJsonObject &before, const QJsonObject &after)
{
    QStringList keys;
    ConfigBlock configBlock;
    // With a block name that is not known, keys stays empty and the whole list is in name order.
    if (configBlockFromName(block, &configBlock)) {
        for (const ConfigField *field : ConfigField::inBlock(configBlock)) {
            if (before.contains(field->key()) || after.contains(field->key())) {
                keys << field->key();
            }
        }
    }
    QStringList others;
    for (const QJsonObject &side : {before, after}) {
        for (const QString &key : side.keys()) {
            if (!keys.contains(key) && !others.contains(key)) {
                others << key;
            }
        }
    }
    others.sort();
    return keys + others;
}

QString valueText(const ConfigField *field, const QJsonValue &value)
{
    // Only a missing key is undefined; a JSON null is a value and goes on to be worded.
    if (value.isUndefined()) {
        return QLatin1String(kAbsent);
    }
    if (field) {
        return field->displayText(value);
    }
    // A key of a later version: its JSON form, strings quoted.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // A JSON document holds an array or object, not a bare value, hence the wrapping; cutting the
    // brackets turns ["abc"] into "abc", quotes kept.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QVector<HistoryChange::Field> HistoryChange::fields(const QString &block, const QString &before,
                                                    const QString &after)
{
    const QJsonObject beforeValues = objectOf(before);
    const QJsonObject afterValues = objectOf(after);
    QVector<Field> fields;
    for (const QString &key : keysInOrder(block, beforeValues, afterValues)) {
        const ConfigField *field = ConfigField::find(block + QLatin1Char('.') + key);
        Field entry;
        entry.key = key;
        if (field && field->isSecret()) {
            if (!afterValues.contains(key)) {
                continue;
            }
            // before and after stay empty, so no stored text gets out.
            entry.secret = true;
            entry.changed = true;
        } else {
            entry.before = valueText(field, beforeValues.value(key));
            entry.after = valueText(field, afterValues.value(key));
            entry.changed = beforeValues.value(key) != afterValues.value(key);
        }
        fields.append(entry);
    }
    return fields;
}

QVector<HistoryChange::Field> HistoryChange::changes(const QString &block, const QString &before,
                                                     const QString &after)
{
    QVector<Field> changed;
    for (const Field &field : fields(block, before, after)) {
        if (field.changed) {
            changed.append(field);
        }
    }
    return changed;
}
