#pragma once

#include "prj/document/codetables.h"
#include "prj/document/configblock.h"
#include "prj/document/moduleconfig.h"

#include <QJsonValue>
#include <QString>
#include <QVector>

// One configuration field as documents, the command line and comparisons
// see it: its path ("uart.address"), the form its value takes in a document
// (a number, a name, a dotted address, a text) and where it lives in the
// typed records. The table of every field is the one place that knows both
// sides, so files, `set`, diffs and read-back checks cannot drift apart.
class ConfigField
{
public:
    enum class Kind {
        Integer, // a whole number, within a range or from a list
        Real,    // a number above zero
        Switch,  // true or false
        Choice,  // a name from a table of codes
        Address, // a dotted IPv4 address
        Text,    // a text the module keeps in 120 Latin-1 bytes
    };
    enum class Exposure { Plain, Secret };

    using Choice = CodeName;

    using Getter = QJsonValue (*)(const ModuleConfig &config);
    using Setter = void (*)(ModuleConfig &config, const QJsonValue &value);
    using Condition = bool (*)(const ModuleConfig &config);

    // Every field, in the order documents list them.
    static const QVector<ConfigField> &all();
    // The field of that path, or null.
    static const ConfigField *find(const QString &path);
    static QVector<const ConfigField *> inBlock(ConfigBlock block);
    // "address, baud, ..." : the keys of a block, for messages.
    static QString keysOf(ConfigBlock block);

    ConfigBlock block() const { return owner; }
    QString key() const { return QLatin1String(name); }
    QString path() const;
    Kind kind() const { return form; }
    bool isSecret() const { return exposure == Exposure::Secret; }
    qint64 minimum() const { return lowest; }
    qint64 maximum() const { return highest; }
    const QVector<qint64> &allowedValues() const { return allowed; }
    const QVector<Choice> &choices() const { return names; }

    // Whether the field means anything in this configuration: the MQTT
    // credentials follow the server type.
    bool appliesTo(const ModuleConfig &config) const;
    // The value in document form; the field's block must be present.
    QJsonValue value(const ModuleConfig &config) const;
    // Stores a document value that ConfigValidator::checkValue accepted.
    void setValue(ModuleConfig &config, const QJsonValue &value) const;

    // The document value that `key=value` text stands for; an undefined
    // value when the text cannot be one of this kind.
    QJsonValue fromText(const QString &text) const;
    // The value as people read it: texts quoted, secrets hidden.
    QString displayText(const QJsonValue &value) const;

    // The name of a code, empty when the table has none.
    QString choiceName(int code) const;
    bool choiceCode(const QString &choiceName, int *code) const;

private:
    ConfigField(ConfigBlock block, const char *key, Kind kind, Getter get, Setter set);
    // Builders for the table.
    ConfigField &range(qint64 low, qint64 high);
    ConfigField &oneOf(const QVector<qint64> &values);
    ConfigField &named(const QVector<Choice> &table);
    ConfigField &secret();
    ConfigField &onlyWhen(Condition test);
    static QVector<ConfigField> makeTable();

    ConfigBlock owner = ConfigBlock::Uart;
    const char *name = "";
    QString fieldPath; // made once: sheets and documents ask for it per cell
    Kind form = Kind::Integer;
    Exposure exposure = Exposure::Plain;
    qint64 lowest = 0;
    qint64 highest = 0;
    QVector<qint64> allowed;
    QVector<Choice> names;
    Condition condition = nullptr;
    Getter getter = nullptr;
    Setter setter = nullptr;
};
