/*
 * Ties each dotted field path to a pair of lambdas that read and write one member of ModuleConfig.
 * makeTable builds the fields with chained calls that add limits, code names, secrecy and a
 * condition; all keeps the single copy, and find, inBlock and keysOf look into it. Text goes
 * through fromText into a QJsonValue and through setValue into the record; value and displayText
 * lead the other way. The setters cast without testing and the lambdas dereference their block, so
 * a value must have been checked and its block must be present first.
 */
#include "configfield.h"

#include "prj/document/codetables.h"
#include "prj/document/ipv4text.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

using CodeTables::canRatesKbps;
using CodeTables::uartBauds;
// Shared by uart.address and can.address, so both take 1 and 247 and refuse 0 and 248.
const qint64 kLowestDeviceAddress = 1;
const qint64 kHighestDeviceAddress = 247;
const qint64 kHighestRegisterValue = 65535;
const qint64 kLowestPort = 1;
const qint64 kHighestPort = 65535;
// The window's interval box ends there.
const qint64 kLongestIntervalSec = 9999999;

const char kHidden[] = "(hidden)";

// The fewest digits that give the same float back, so 0.1 stays 0.1 in a
// file instead of the double nearest to the float.
double shortestFloat(float value)
{
    // Nine significant digits tell any two floats apart, so the loop finds a match for every
    // finite value. For 16777216, six digits give 16777200 and seven 16777220, both other floats;
    // eight give the number itself.
    const int kFewestDigits = 6;
    const int kMostDigits = 9;
    for (int digits = kFewestDigits; digits <= kMostDigits; ++digits) {
        const double candidate = QString::number(static_cast<double>(value), 'g', digits).toDouble();
        if (static_cast<float>(candidate) == value) {
            return candidate;
        }
    }
    // Only NaN gets here, since it compares unequal even to itself.
    return static_cast<double>(value);
}

QJsonValue addressValue(quint32 word)
{
    return QJsonValue(ipv4ToText(word));
}

quint32 addressWord(const QJsonValue &value)
{
    quint32 word = 0;
    // The verdict is dropped: checkAddress has run the same parse on a value before setValue may
    // store it.
    ipv4FromText(value.toString(), &word);
    return word;
}

// A code as its name when the table knows it; as the bare number otherwise,
// which a document then refuses: the module holds a value no one can write.
QJsonValue choiceValue(const QVector<ConfigField::Choice> &table, int code)
{
    for (const ConfigField::Choice &choice : table) {
        if (choice.code == code) {
            return QJsonValue(QLatin1String(choice.name));
        }
    }
    return QJsonValue(code);
}

// The inverse of choiceValue for a known name. The comparison is exact, so case and surrounding
// spaces count.
int choiceOf(const QVector<ConfigField::Choice> &table, const QJsonValue &value)
{
    for (const ConfigField::Choice &choice : table) {
        if (value.toString() == QLatin1String(choice.name)) {
            return choice.code;
        }
    }
    // An unknown name would be stored as code 0, which a table may use for a real choice, so the
    // name must have passed checkChoice first.
    return 0;
}

// JSON numbers are doubles, exact for whole numbers up to 2^53, far above any limit in the table.
// The cast cuts a fraction toward zero, 12.9 to 12, and a value that is no number reads as 0;
// checkInteger has to refuse both before a setter calls this.
qint64 wholeNumber(const QJsonValue &value)
{
    return static_cast<qint64>(value.toDouble());
}

// A missing MQTT block answers false instead of being dereferenced, so the fields under this
// condition do not apply there.
bool usesGenericBroker(const ModuleConfig &config)
{
    return config.mqtt && config.mqtt->mqttType == CodeTables::GenericBroker;
}

bool usesAliyun(const ModuleConfig &config)
{
    return config.mqtt && config.mqtt->mqttType == CodeTables::Aliyun;
}

} // namespace

// The key is kept as a bare pointer and must outlive the field, which the string literals in
// makeTable do. Limits, names, secrecy and condition keep their defaults until a builder call sets
// them.
ConfigField::ConfigField(ConfigBlock block, const char *key, Kind kind, Getter get, Setter set)
    : owner(block), name(key), fieldPath(configBlockName(block) + QLatin1Char('.') + QLatin1String(key)),
      form(kind), getter(get), setter(set)
{
}

// The checks read these bounds differently: checkInteger accepts both ends, checkReal wants more
// than the low one. Like the other builders it returns the same object, so makeTable can chain
// calls on a temporary before the finished field is copied into the table.
ConfigField &ConfigField::range(qint64 low, qint64 high)
{
    lowest = low;
    highest = high;
    return *this;
}

// A list that is not empty takes the place of the range in checkInteger.
ConfigField &ConfigField::oneOf(const QVector<qint64> &values)
{
    allowed = values;
    return *this;
}

// This must be the table the field's getter and setter use. With another one, checkChoice could
// accept a name that choiceOf does not find and stores as 0.
ConfigField &ConfigField::named(const QVector<Choice> &table)
{
    names = table;
    return *this;
}

// Affects what displayText and checkText tell; value still returns the real text.
ConfigField &ConfigField::secret()
{
    exposure = Exposure::Secret;
    return *this;
}

// The test runs anew at each appliesTo call, so the answer follows a change of mqttType at once.
ConfigField &ConfigField::onlyWhen(Condition test)
{
    condition = test;
    return *this;
}

QVector<ConfigField> ConfigField::makeTable()
{
    using C = const ModuleConfig &;
    using M = ModuleConfig &;
    using V = const QJsonValue &;
    const ConfigBlock uart = ConfigBlock::Uart;
    const ConfigBlock can = ConfigBlock::Can;
    const ConfigBlock eth = ConfigBlock::Ethernet;
    const ConfigBlock mqtt = ConfigBlock::Mqtt;
    QVector<ConfigField> table;

    // The lambdas capture nothing, which lets them convert to the plain function pointers Getter
    // and Setter. They reach the record through the block's pointer without testing it.
    table << ConfigField(
                 uart, "protocol", Kind::Choice,
                 [](C c) {
                     return choiceValue(CodeTables::uartProtocols, static_cast<int>(c.uart->protocol));
                 },
                 [](M c, V v) {
                     c.uart->protocol = static_cast<quint32>(choiceOf(CodeTables::uartProtocols, v));
                 })
                 .named(CodeTables::uartProtocols);
    // The cast to int picks one QJsonValue constructor; an unsigned 32-bit number would match
    // several equally well.
    table << ConfigField(
                 uart, "address", Kind::Integer,
                 [](C c) { return QJsonValue(static_cast<int>(c.uart->devAddr)); },
                 [](M c, V v) { c.uart->devAddr = static_cast<quint32>(wholeNumber(v)); })
                 .range(kLowestDeviceAddress, kHighestDeviceAddress);
    // Without a range call minimum and maximum both stay 0 here, so code that shows limits has to
    // look at allowedValues first.
    table << ConfigField(
                 uart, "baud", Kind::Integer, [](C c) { return QJsonValue(c.uart->baud); },
                 [](M c, V v) { c.uart->baud = static_cast<qint32>(wholeNumber(v)); })
                 .oneOf(uartBauds);
    table << ConfigField(
                 uart, "parity", Kind::Choice,
                 [](C c) { return choiceValue(CodeTables::parities, static_cast<int>(c.uart->parity)); },
                 [](M c, V v) { c.uart->parity = static_cast<quint32>(choiceOf(CodeTables::parities, v)); })
                 .named(CodeTables::parities);
    table << ConfigField(
                 uart, "stopBits", Kind::Choice,
                 [](C c) { return choiceValue(CodeTables::stopBits, static_cast<int>(c.uart->stopBits)); },
                 [](M c, V v) { c.uart->stopBits = static_cast<quint32>(choiceOf(CodeTables::stopBits, v)); })
                 .named(CodeTables::stopBits);
    // Any nonzero word reads as true, but 1 or 0 is written: a stored 2 comes back as 1 after a
    // round trip.
    table << ConfigField(
        uart, "asciiAutoSend", Kind::Switch, [](C c) { return QJsonValue(c.uart->asciiAutoSend != 0); },
        [](M c, V v) { c.uart->asciiAutoSend = v.toBool() ? 1 : 0; });
    table << ConfigField(
                 uart, "asciiAutoSendMs", Kind::Integer,
                 [](C c) { return QJsonValue(c.uart->asciiAutoSendMs); },
                 [](M c, V v) { c.uart->asciiAutoSendMs = static_cast<qint32>(wholeNumber(v)); })
                 .range(0, kHighestRegisterValue);

    // The quint16 cast relies on the range check: 65537 would otherwise be stored as 1, a valid
    // address.
    table << ConfigField(
                 can, "address", Kind::Integer, [](C c) { return QJsonValue(c.can->devAddr); },
                 [](M c, V v) { c.can->devAddr = static_cast<quint16>(wholeNumber(v)); })
                 .range(kLowestDeviceAddress, kHighestDeviceAddress);
    table << ConfigField(
                 can, "rateKbps", Kind::Integer, [](C c) { return QJsonValue(c.can->baudKbps); },
                 [](M c, V v) { c.can->baudKbps = static_cast<quint16>(wholeNumber(v)); })
                 .oneOf(canRatesKbps);

    table << ConfigField(
        eth, "dhcp", Kind::Switch, [](C c) { return QJsonValue(c.eth->dhcp != 0); },
        [](M c, V v) { c.eth->dhcp = v.toBool() ? 1 : 0; });
    // The address fields carry no condition, so appliesTo is true for them even with dhcp on; it
    // is checkEthernet that passes over them then.
    table << ConfigField(
        eth, "ip", Kind::Address, [](C c) { return addressValue(c.eth->ipAddr); },
        [](M c, V v) { c.eth->ipAddr = addressWord(v); });
    table << ConfigField(
        eth, "mask", Kind::Address, [](C c) { return addressValue(c.eth->netMask); },
        [](M c, V v) { c.eth->netMask = addressWord(v); });
    table << ConfigField(
        eth, "gateway", Kind::Address, [](C c) { return addressValue(c.eth->gateway); },
        [](M c, V v) { c.eth->gateway = addressWord(v); });
    table << ConfigField(
        eth, "dns1", Kind::Address, [](C c) { return addressValue(c.eth->dns1); },
        [](M c, V v) { c.eth->dns1 = addressWord(v); });
    table << ConfigField(
        eth, "dns2", Kind::Address, [](C c) { return addressValue(c.eth->dns2); },
        [](M c, V v) { c.eth->dns2 = addressWord(v); });

    table << ConfigField(
        mqtt, "enabled", Kind::Switch, [](C c) { return QJsonValue(c.mqtt->enable); },
        [](M c, V v) { c.mqtt->enable = v.toBool(); });
    table << ConfigField(
                 mqtt, "publishMode", Kind::Choice,
                 [](C c) { return choiceValue(CodeTables::publishModes, c.mqtt->pubMode); },
                 [](M c, V v) { c.mqtt->pubMode = choiceOf(CodeTables::publishModes, v); })
                 .named(CodeTables::publishModes);
    // The low bound is excluded for this kind: 0 is refused, 0.5 passes. Widening the float
    // directly would turn 0.1 into 0.10000000149011612, which would differ from the 0.1 in a file.
    table << ConfigField(
                 mqtt, "intervalSec", Kind::Real,
                 [](C c) { return QJsonValue(shortestFloat(c.mqtt->intervalSec)); },
                 [](M c, V v) { c.mqtt->intervalSec = static_cast<float>(v.toDouble()); })
                 .range(0, kLongestIntervalSec);
    // Before the credentials: which of them apply depends on it.
    table << ConfigField(
                 mqtt, "serverType", Kind::Choice,
                 [](C c) { return choiceValue(CodeTables::serverTypes, c.mqtt->mqttType); },
                 [](M c, V v) { c.mqtt->mqttType = choiceOf(CodeTables::serverTypes, v); })
                 .named(CodeTables::serverTypes);
    table << ConfigField(
        mqtt, "serverAddress", Kind::Text, [](C c) { return QJsonValue(c.mqtt->serverAddr); },
        [](M c, V v) { c.mqtt->serverAddr = v.toString(); });
    table << ConfigField(
                 mqtt, "serverPort", Kind::Integer, [](C c) { return QJsonValue(c.mqtt->serverPort); },
                 [](M c, V v) { c.mqtt->serverPort = static_cast<quint16>(wholeNumber(v)); })
                 .range(kLowestPort, kHighestPort);
    // The condition does not blank the value: under another server type the getter still returns
    // the stored text, so appliesTo has to be asked separately.
    table << ConfigField(
                 mqtt, "userName", Kind::Text, [](C c) { return QJsonValue(c.mqtt->userName); },
                 [](M c, V v) { c.mqtt->userName = v.toString(); })
                 .onlyWhen(usesGenericBroker);
    table << ConfigField(
                 mqtt, "password", Kind::Text, [](C c) { return QJsonValue(c.mqtt->password); },
                 [](M c, V v) { c.mqtt->password = v.toString(); })
                 .onlyWhen(usesGenericBroker)
                 .secret();
    table << ConfigField(
                 mqtt, "clientId", Kind::Text, [](C c) { return QJsonValue(c.mqtt->clientId); },
                 [](M c, V v) { c.mqtt->clientId = v.toString(); })
                 .onlyWhen(usesGenericBroker);
    table << ConfigField(
                 mqtt, "productKey", Kind::Text, [](C c) { return QJsonValue(c.mqtt->productKey); },
                 [](M c, V v) { c.mqtt->productKey = v.toString(); })
                 .onlyWhen(usesAliyun);
    table << ConfigField(
                 mqtt, "deviceName", Kind::Text, [](C c) { return QJsonValue(c.mqtt->deviceName); },
                 [](M c, V v) { c.mqtt->deviceName = v.toString(); })
                 .onlyWhen(usesAliyun);
    table << ConfigField(
                 mqtt, "deviceSecret", Kind::Text, [](C c) { return QJsonValue(c.mqtt->deviceSecret); },
                 [](M c, V v) { c.mqtt->deviceSecret = v.toString(); })
                 .onlyWhen(usesAliyun)
                 .secret();
    table << ConfigField(
        mqtt, "publishTopic", Kind::Text, [](C c) { return QJsonValue(c.mqtt->pubTopic); },
        [](M c, V v) { c.mqtt->pubTopic = v.toString(); });
    table << ConfigField(
        mqtt, "subscribeTopic", Kind::Text, [](C c) { return QJsonValue(c.mqtt->subTopic); },
        [](M c, V v) { c.mqtt->subTopic = v.toString(); });
    return table;
}

const QVector<ConfigField> &ConfigField::all()
{
    // Built on the first call and unchanged afterwards, so the pointers that find and inBlock give
    // out stay valid while the program runs.
    static const QVector<ConfigField> table = makeTable();
    return table;
}

// Looked up for every cell of a sheet: by an index, not along the table.
const ConfigField *ConfigField::find(const QString &path)
{
    // Should two fields share a path, the first in table order wins, as in a search from the
    // front.
    static const QHash<QString, const ConfigField *> byPath = [] {
        QHash<QString, const ConfigField *> index;
        for (const ConfigField &field : all()) {
            if (!index.contains(field.path())) {
                index.insert(field.path(), &field);
            }
        }
        return index;
    }();
    // QHash::value gives a default-made pointer, which is null, for a path it lacks.
    return byPath.value(path);
}

QVector<const ConfigField *> ConfigField::inBlock(ConfigBlock block)
{
    QVector<const ConfigField *> fields;
    for (const ConfigField &field : all()) {
        if (field.block() == block) {
            fields.append(&field);
        }
    }
    return fields;
}

// The keys come bare, without the block's prefix, in table order: the CAN block gives "address,
// rateKbps".
QString ConfigField::keysOf(ConfigBlock block)
{
    QStringList keys;
    for (const ConfigField *field : inBlock(block)) {
        keys << field->key();
    }
    return keys.join(QStringLiteral(", "));
}

QString ConfigField::path() const
{
    return fieldPath;
}

// Does not ask whether the field's block is present: uart.baud applies even to a configuration
// without a UART block, where value must not be called.
bool ConfigField::appliesTo(const ModuleConfig &config) const
{
    return !condition || condition(config);
}

QJsonValue ConfigField::value(const ModuleConfig &config) const
{
    return getter(config);
}

void ConfigField::setValue(ModuleConfig &config, const QJsonValue &value) const
{
    setter(config, value);
}

// Decides only whether the text can be of this kind; limits and names are left to checkValue. For
// uart.address, "300" becomes the number 300 and is refused there, while "12.5" or an empty text
// gives an undefined value here.
QJsonValue ConfigField::fromText(const QString &text) const
{
    bool ok = false;
    switch (form) {
    case Kind::Integer: {
        // ok tells a failed parse from a real 0, as toLongLong returns 0 for both.
        const qint64 number = text.trimmed().toLongLong(&ok);
        return ok ? QJsonValue(number) : QJsonValue(QJsonValue::Undefined);
    }
    case Kind::Real: {
        const double number = text.trimmed().toDouble(&ok);
        return ok ? QJsonValue(number) : QJsonValue(QJsonValue::Undefined);
    }
    case Kind::Switch: {
        const QString word = text.trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("on") || word == QLatin1String("1")) {
            return QJsonValue(true);
        }
        if (word == QLatin1String("false") || word == QLatin1String("off") || word == QLatin1String("0")) {
            return QJsonValue(false);
        }
        // Other words, such as "yes", are refused instead of counting as false, so a slip cannot
        // switch something off.
        return QJsonValue(QJsonValue::Undefined);
    }
    // Left untrimmed, since spaces can belong to a text. A choice with a stray space then fails
    // the exact comparison in checkChoice.
    case Kind::Choice:
    case Kind::Address:
    case Kind::Text:
        return QJsonValue(text);
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString ConfigField::displayText(const QJsonValue &value) const
{
    // Comes before any look at the value, so the output does not even tell whether a secret is
    // set.
    if (isSecret()) {
        return QLatin1String(kHidden);
    }
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        if (form == Kind::Real) {
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        }
        // An integer, or a choice code its table does not know. The default format for doubles
        // would print 1000000 as 1e+06.
        return QString::number(wholeNumber(value));
    case QJsonValue::String:
        // The quotes let an empty text show as "" and keep it apart from the dash for a missing
        // value.
        return form == Kind::Text ? QLatin1Char('"') + value.toString() + QLatin1Char('"') : value.toString();
    default:
        return QStringLiteral("-");
    }
}

QString ConfigField::choiceName(int code) const
{
    for (const Choice &choice : names) {
        if (choice.code == code) {
            return QLatin1String(choice.name);
        }
    }
    return QString();
}

// Writes code only on a match and leaves the caller's number alone otherwise. The comparison is
// the one choiceOf makes, so a name accepted here is found again when it is stored.
bool ConfigField::choiceCode(const QString &choiceName, int *code) const
{
    for (const Choice &choice : names) {
        if (choiceName == QLatin1String(choice.name)) {
            *code = choice.code;
            return true;
        }
    }
    return false;
}
