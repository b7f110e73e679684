/*
 * Turns a ModuleConfig into indented JSON text and back, and moves that text to and from disk. The
 * text is built by hand, because a QJsonObject sorts its keys and would lose the fixed order.
 * Reading goes from the format number to the device section and then the blocks, with findings
 * appended to one shared problem list. Each step judges itself by how much that list grew, so
 * entries already in it do no harm. The ConfigField table supplies the keys, values and order of
 * the block fields in both directions.
 */
#include "moduleconfigjson.h"

#include "prj/document/configfield.h"
#include "prj/document/configvalidator.h"
#include "prj/document/ipv4text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include <cmath>

namespace {

const char kIndent[] = "  ";
// 2^32 - 1, the top of a quint32, kept as a double because JSON numbers arrive as doubles.
const double kLargestMask = 4294967295.0;
const QStringList kTopKeys = {QStringLiteral("format"), QStringLiteral("device"), QStringLiteral("uart"),
                              QStringLiteral("can"),    QStringLiteral("eth"),    QStringLiteral("mqtt")};
const QStringList kDeviceKeys = {QStringLiteral("model"),      QStringLiteral("uid"),
                                 QStringLiteral("mac"),        QStringLiteral("interfaceMask"),
                                 QStringLiteral("interfaces"), QStringLiteral("currentIp")};

// ---- Writing --------------------------------------------------------------------

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar character : text) {
        const ushort code = character.unicode();
        if (character == QLatin1Char('"') || character == QLatin1Char('\\')) {
            out += QLatin1Char('\\') + character;
        } else if (character == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (character == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (character == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            // Control characters, C1 included (module bytes 0x80-0x9F), as
            // escapes: a file shown or diffed stays readable.
            out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        } else {
            out += character;
        }
    }
    return out + QLatin1Char('"');
}

QString scalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(number)) {
            return QStringLiteral("null");
        }
        // Whole numbers go through qint64 to come out as plain digits: 1000000 stays 1000000,
        // where the 'g' format below may choose an exponent. Below 1e15 a double holds integers
        // exactly and the cast cannot overflow.
        if (number == std::floor(number) && std::fabs(number) < 1e15) {
            return QString::number(static_cast<qint64>(number));
        }
        // The fewest digits that read back as the same double, so 0.1 is written as 0.1 without a
        // tail of rounding digits.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return quoted(value.toString());
    case QJsonValue::Array: {
        QStringList items;
        // Items take the same path, so nested arrays work, but an object inside an array falls to
        // the default case and becomes null.
        for (const QJsonValue &item : value.toArray()) {
            items << scalarText(item);
        }
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default:
        return QStringLiteral("null");
    }
}

using Members = QVector<QPair<QString, QJsonValue>>;

// One object of the document, a member a line, in the order given.
QString objectText(const Members &members, int depth)
{
    // Members sit one level deeper than the closing brace: at depth 1 they get four spaces and the
    // brace two. The opening brace gets none, as it follows its key on the caller's line.
    const QString inner = QString(QLatin1String(kIndent)).repeated(depth + 1);
    QStringList lines;
    for (const auto &member : members) {
        lines << inner + quoted(member.first) + QStringLiteral(": ") + scalarText(member.second);
    }
    return QStringLiteral("{\n") + lines.join(QStringLiteral(",\n")) + QLatin1Char('\n') +
           QString(QLatin1String(kIndent)).repeated(depth) + QLatin1Char('}');
}

QString deviceText(const ModuleConfig &config)
{
    // The mask is cast because QJsonValue has no constructor for quint32, and qint64 holds its
    // whole range. The interface names are there for people: readDevice() accepts the key but
    // takes the interfaces from the mask alone.
    Members members = {{QStringLiteral("model"), config.device.model},
                       {QStringLiteral("uid"), config.device.uid},
                       {QStringLiteral("mac"), macToText(config.device.mac)},
                       {QStringLiteral("interfaceMask"), static_cast<qint64>(config.device.interfaceMask)},
                       {QStringLiteral("interfaces"),
                        QJsonArray::fromStringList(interfaceNames(config.device.interfaceMask))}};
    // Without an Ethernet block there is no address to state, so the key is absent instead of
    // showing 0.0.0.0.
    if (config.eth) {
        members.append({QStringLiteral("currentIp"), ipv4ToText(config.device.currentIp)});
    }
    return objectText(members, 1);
}

QString blockText(const ModuleConfig &config, ConfigBlock block, ModuleConfigJson::Secrets secrets)
{
    Members members;
    for (const ConfigField *field : ConfigField::inBlock(block)) {
        // A withheld secret is simply a missing key. readBlock() marks it as left out, and a
        // restore then keeps the module's own value.
        const bool shown = !field->isSecret() || secrets == ModuleConfigJson::Secrets::Include;
        if (shown && field->appliesTo(config) && config.hasField(block, field->path())) {
            members.append({field->key(), field->value(config)});
        }
    }
    return objectText(members, 1);
}

// ---- Reading --------------------------------------------------------------------

using Code = ConfigProblem::Code;

// An empty path stands for the document as a whole.
ConfigProblem problemAt(const QString &path, Code code, const QStringList &arguments = {})
{
    return ConfigProblem{ConfigProblem::Severity::Error, path, code, arguments};
}

bool macFromText(const QString &text, quint64 *mac)
{
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    bool ok = false;
    *mac = digits.toULongLong(&ok, 16);
    return ok && digits.size() == 12;
}

// The device section says which module a file came from; it is never
// written, so only its form is checked.
void readDevice(const QJsonValue &section, ModuleConfig *config, QVector<ConfigProblem> *problems)
{
    if (!section.isObject()) {
        problems->append(problemAt(QStringLiteral("device"), Code::NotObject));
        return;
    }
    const QJsonObject device = section.toObject();
    for (auto it = device.begin(); it != device.end(); ++it) {
        // An unknown key is an error, so a misspelt one does not pass unnoticed; the message lists
        // the keys that are accepted.
        if (!kDeviceKeys.contains(it.key())) {
            problems->append(problemAt(QStringLiteral("device.") + it.key(), Code::UnknownFileKey,
                                       {kDeviceKeys.join(QStringLiteral(", "))}));
        }
    }
    ModuleConfig::Device &identity = config->device;
    // A missing model or uid becomes an empty string and raises no problem; RestorePlan then makes
    // no claim that the file came from another module or model.
    identity.model = device.value(QStringLiteral("model")).toString();
    identity.uid = device.value(QStringLiteral("uid")).toString().toLower();
    const QString mac = device.value(QStringLiteral("mac")).toString();
    if (!mac.isEmpty() && !macFromText(mac, &identity.mac)) {
        problems->append(problemAt(QStringLiteral("device.mac"), Code::NotMac));
    }
    const QJsonValue mask = device.value(QStringLiteral("interfaceMask"));
    const double maskNumber = mask.toDouble();
    if (mask.isDouble() && maskNumber >= 0 && maskNumber <= kLargestMask &&
        maskNumber == std::floor(maskNumber)) {
        identity.interfaceMask = static_cast<quint32>(maskNumber);
    } else if (!mask.isUndefined()) {
        // A missing mask is accepted and stays 0.
        problems->append(problemAt(QStringLiteral("device.interfaceMask"), Code::NotInterfaceMask,
                                   {QString::number(kLargestMask, 'f', 0)}));
    }
    // ipv4FromText() writes only on success, so a missing key leaves currentIp at 0.
    ipv4FromText(device.value(QStringLiteral("currentIp")).toString(), &identity.currentIp);
}

// The MQTT credentials that a block names belong to one server type.
void checkCredentials(const QJsonObject &mqtt, QVector<ConfigProblem> *problems)
{
    // appliesTo() needs a configuration to judge by, so a scratch one with just an MQTT block
    // takes the server type from the file. If the file names none, the probe keeps the type of a
    // default record.
    const ConfigField *serverType = ConfigField::find(QStringLiteral("mqtt.serverType"));
    ModuleConfig probe;
    probe.addBlock(ConfigBlock::Mqtt);
    const bool typeGiven = mqtt.contains(serverType->key());
    if (typeGiven) {
        serverType->setValue(probe, mqtt.value(serverType->key()));
    }
    for (const ConfigField *field : ConfigField::inBlock(ConfigBlock::Mqtt)) {
        if (!mqtt.contains(field->key()) || field->appliesTo(probe)) {
            continue;
        }
        // With a type in the file the field contradicts it, and the message names that type;
        // without one the message asks for a type in the block.
        problems->append(typeGiven ? problemAt(field->path(), Code::NotOfServerTypeInFile,
                                               {mqtt.value(serverType->key()).toString()})
                                   : problemAt(field->path(), Code::NeedsServerTypeInBlock));
    }
}

void readBlock(ConfigBlock block, const QJsonValue &section, ModuleConfig *config,
               QVector<ConfigProblem> *problems)
{
    const QString name = configBlockName(block);
    if (!section.isObject()) {
        problems->append(problemAt(name, Code::NotObject));
        return;
    }
    const QJsonObject object = section.toObject();
    // Counted from here, so that a problem in the device section or another block does not keep
    // this one from being stored.
    const int before = problems->size();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const ConfigField *field = ConfigField::find(name + QLatin1Char('.') + it.key());
        if (!field) {
            problems->append(problemAt(name + QLatin1Char('.') + it.key(), Code::UnknownFileKey,
                                       {ConfigField::keysOf(block)}));
            // Goes on to the next key, so one pass reports the problems of the whole block.
            continue;
        }
        *problems += ConfigValidator::checkValue(*field, it.value());
    }
    // Only after the values have passed: checkCredentials() sets the server type from the file
    // without checking it again.
    if (block == ConfigBlock::Mqtt && problems->size() == before) {
        checkCredentials(object, problems);
    }
    // A block with a problem stays absent from config as a whole, never half filled.
    if (problems->size() != before) {
        return;
    }
    // The record has to exist before values are put into it.
    config->addBlock(block);
    // In table order: the server type is set before the credentials it selects.
    for (const ConfigField *field : ConfigField::inBlock(block)) {
        if (object.contains(field->key())) {
            field->setValue(*config, object.value(field->key()));
        } else {
            // The fresh record's value stays in place, but hasField() now denies the field. A
            // section without the password thus gets "mqtt.password" marked, and RestorePlan skips
            // it.
            config->leaveOut(field->path());
        }
    }
}

bool readFormat(const QJsonObject &top, QVector<ConfigProblem> *problems)
{
    const QJsonValue format = top.value(QStringLiteral("format"));
    if (format.isUndefined()) {
        problems->append(problemAt(QStringLiteral("format"), Code::FormatMissing,
                                   {QString::number(ModuleConfigJson::kFormat)}));
        return false;
    }
    // Compared as a number, so 1 and 1.0 both pass while the text "1" does not; the message puts
    // text in quotes to show that difference.
    if (!format.isDouble() || format.toDouble() != ModuleConfigJson::kFormat) {
        const QString shown = format.isDouble() ? QString::number(format.toDouble())
                                                : QStringLiteral("\"%1\"").arg(format.toString());
        problems->append(problemAt(QStringLiteral("format"), Code::FormatUnknown,
                                   {shown, QString::number(ModuleConfigJson::kFormat)}));
        return false;
    }
    return true;
}

} // namespace

QByteArray ModuleConfigJson::write(const ModuleConfig &config, Secrets secrets)
{
    QStringList members;
    members << QStringLiteral("%1\"format\": %2").arg(QLatin1String(kIndent)).arg(kFormat);
    // deviceText() and blockText() return their object without a leading indent, so the key and
    // its indent are added here.
    members << QLatin1String(kIndent) + QStringLiteral("\"device\": ") + deviceText(config);
    for (ConfigBlock block : config.blocks()) {
        members << QLatin1String(kIndent) + quoted(configBlockName(block)) + QStringLiteral(": ") +
                       blockText(config, block, secrets);
    }
    return (QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n")).toUtf8();
}

bool ModuleConfigJson::read(const QByteArray &document, ModuleConfig *config,
                            QVector<ConfigProblem> *problems)
{
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        problems->append(problemAt(QString(), Code::MalformedJson,
                                   {QString::number(parseError.offset), parseError.errorString()}));
        return false;
    }
    // An array at the top level is valid JSON and parses without error, so it needs a test of its
    // own.
    if (!parsed.isObject()) {
        problems->append(problemAt(QString(), Code::NotJsonObject));
        return false;
    }
    const QJsonObject top = parsed.object();
    const int before = problems->size();
    // The other keys have a known meaning only under a known format, so reading stops here with
    // config still untouched. Past this point config is replaced, and problems are collected
    // instead of ending the read at the first.
    if (!readFormat(top, problems)) {
        return false;
    }
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (!kTopKeys.contains(it.key())) {
            problems->append(
                problemAt(it.key(), Code::UnknownFileKey, {kTopKeys.join(QStringLiteral(", "))}));
        }
    }
    *config = ModuleConfig();
    if (top.contains(QStringLiteral("device"))) {
        readDevice(top.value(QStringLiteral("device")), config, problems);
    }
    // A block the file does not have stays absent, and RestorePlan leaves the module's own block
    // as it is.
    for (ConfigBlock block : allConfigBlocks()) {
        if (top.contains(configBlockName(block))) {
            readBlock(block, top.value(configBlockName(block)), config, problems);
        }
    }
    // Counts new entries of whatever severity. On false, config may still hold the blocks that
    // passed, so the result has to be checked before using it.
    return problems->size() == before;
}

QString ModuleConfigJson::backupFileName(const QString &uid)
{
    return uid + QStringLiteral(".json");
}

bool ModuleConfigJson::save(const QString &path, const QByteArray &document, QString *error)
{
    QSaveFile file(path);
    // The order matters: QSaveFile writes to a temporary file, and only commit() puts it in place
    // of the old one. After a failed or short write commit() is not reached, and the file at path
    // keeps its former content.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool ModuleConfigJson::load(const QString &path, ModuleConfig *config, QVector<ConfigProblem> *problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems->append(problemAt(QString(), Code::CannotRead, {path, file.errorString()}));
        return false;
    }
    return read(file.readAll(), config, problems);
}
