/*
 * Checks a configuration in two separate stages. checkValue picks a check by the field's kind and
 * judges one document value by itself; checkTogether compares the typed Ethernet words with each
 * other, so the values must already be stored in a ModuleConfig. Both return a list that is empty
 * when nothing is wrong and otherwise carries codes and arguments, not sentences. No state is kept
 * between calls.
 */
#include "configvalidator.h"

#include "prj/document/ipv4text.h"
#include "prj/document/moduleaddressrule.h"
#include "prj/modbus/moduletext.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

// A document value as it was written, for messages; empty for no value.
QString written(const QJsonValue &value)
{
    if (value.isUndefined()) {
        return QString();
    }
    // The value is wrapped in an array to be serialised, then the two brackets are cut off.
    // Strings keep their quotes, so a message can tell "12" from 12.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

using Code = ConfigProblem::Code;
using Fault = ModuleAddressRule::Fault;

ConfigProblem error(const ConfigField &field, Code code, const QStringList &arguments = {})
{
    return ConfigProblem{ConfigProblem::Severity::Error, field.path(), code, arguments};
}

ConfigProblem notAllowed(const ConfigField &field, const QJsonValue &value)
{
    return error(field, Code::NotAllowed, {written(value)});
}

// With a range of 1 to 247, 247 passes, 248 fails the bound, 12.5 fails the floor test and the
// string "12" is no number at all. With a list, a number between its ends must also be one of its
// members.
QVector<ConfigProblem> checkInteger(const ConfigField &field, const QJsonValue &value)
{
    const double number = value.toDouble();
    const QVector<qint64> &allowed = field.allowedValues();
    // The smallest and largest entries are searched for, so the list need not be sorted.
    const double lowest = static_cast<double>(
        allowed.isEmpty() ? field.minimum() : *std::min_element(allowed.cbegin(), allowed.cend()));
    const double highest = static_cast<double>(
        allowed.isEmpty() ? field.maximum() : *std::max_element(allowed.cbegin(), allowed.cend()));
    // Within the bounds before anything is converted: a huge number has no whole form.
    const bool fits = value.isDouble() && number >= lowest && number <= highest &&
                      number == std::floor(number) &&
                      (allowed.isEmpty() || allowed.contains(static_cast<qint64>(number)));
    return fits ? QVector<ConfigProblem>() : QVector<ConfigProblem>{notAllowed(field, value)};
}

// The low bound is excluded and the high one included. With a minimum of 0, 1e-50 passes inRange
// but becomes 0 as a float and is refused.
QVector<ConfigProblem> checkReal(const ConfigField &field, const QJsonValue &value)
{
    const double number = value.toDouble();
    const bool inRange = value.isDouble() && number > static_cast<double>(field.minimum()) &&
                         number <= static_cast<double>(field.maximum());
    // Judged as the module keeps it too: a float, in which a tiny number is 0.
    const bool fits =
        inRange && static_cast<double>(static_cast<float>(number)) > static_cast<double>(field.minimum());
    return fits ? QVector<ConfigProblem>() : QVector<ConfigProblem>{notAllowed(field, value)};
}

QVector<ConfigProblem> checkChoice(const ConfigField &field, const QJsonValue &value)
{
    int code = 0;
    // The string test refuses the bare number that choiceValue gives for an unknown code. Only the
    // verdict is used; the setter looks the code up again.
    const bool known = value.isString() && field.choiceCode(value.toString(), &code);
    return known ? QVector<ConfigProblem>() : QVector<ConfigProblem>{notAllowed(field, value)};
}

QVector<ConfigProblem> checkAddress(const ConfigField &field, const QJsonValue &value)
{
    quint32 word = 0;
    const bool valid = value.isString() && ipv4FromText(value.toString(), &word);
    return valid ? QVector<ConfigProblem>() : QVector<ConfigProblem>{notAllowed(field, value)};
}

// The module keeps a text as Latin-1 bytes up to the first zero byte.
QVector<ConfigProblem> checkText(const ConfigField &field, const QJsonValue &value)
{
    if (!value.isString()) {
        return {notAllowed(field, value)};
    }
    const QString text = value.toString();
    const int unkept = ModuleText::firstUnkeptCharacter(text);
    if (unkept >= 0) {
        const QChar character = text.at(unkept);
        // Told apart because a zero character does exist in Latin-1, yet would end the text early
        // in the module.
        if (character.unicode() == 0) {
            return {error(field, Code::ZeroCharacter)};
        }
        // Naming the character would give away part of the secret, so this code carries no
        // arguments.
        if (field.isSecret()) {
            return {error(field, Code::NotLatin1Secret)};
        }
        // For the euro sign, U+20AC, the arguments are the sign itself and "20ac".
        return {error(field, Code::NotLatin1,
                      {character, QStringLiteral("%1").arg(character.unicode(), 4, 16, QLatin1Char('0'))})};
    }
    // Tested after the characters: each is now known to take one Latin-1 byte, so the character
    // count is also the byte count.
    if (text.size() > ModuleText::kLongestText) {
        return {error(field, Code::TooLong,
                      {QString::number(text.size()), QString::number(ModuleText::kLongestText)})};
    }
    return {};
}

ConfigProblem addressError(const QString &path, Code code, const QStringList &arguments, Fault fault)
{
    return ConfigProblem{ConfigProblem::Severity::Error, path, code, arguments, fault};
}

bool hasEthernetField(const ModuleConfig &config, const char *path)
{
    return config.hasField(ConfigBlock::Ethernet, QLatin1String(path));
}

// Judged on the fields present, so a document that sets only some of them
// is refused for what it says before any module is read.
QVector<ConfigProblem> checkAddressAndMask(const ModuleConfig &config)
{
    QVector<ConfigProblem> problems;
    const ETH_CONF &eth = *config.eth;
    const bool hasMask = hasEthernetField(config, "eth.mask");
    const ModuleAddressRule::Fault maskFault = ModuleAddressRule::maskFault(eth.netMask);
    if (hasMask && maskFault != ModuleAddressRule::Fault::None) {
        problems << addressError(QStringLiteral("eth.mask"), Code::NotSubnetMask, {ipv4ToText(eth.netMask)},
                                 maskFault);
    }
    if (hasEthernetField(config, "eth.ip")) {
        // The address is judged against the mask only when the document gives one; otherwise
        // netMask is not something the document said.
        const ModuleAddressRule::Fault ipFault =
            hasMask ? ModuleAddressRule::addressFault(eth.ipAddr, eth.netMask)
                    : ModuleAddressRule::addressFault(eth.ipAddr);
        if (ipFault != ModuleAddressRule::Fault::None) {
            problems << addressError(QStringLiteral("eth.ip"), Code::NotModuleAddress,
                                     {ipv4ToText(eth.ipAddr), ipv4ToText(eth.netMask)}, ipFault);
        }
    }
    return problems;
}

QVector<ConfigProblem> checkGateway(const ModuleConfig &config)
{
    const ETH_CONF &eth = *config.eth;
    const bool present = hasEthernetField(config, "eth.ip") && hasEthernetField(config, "eth.mask") &&
                         hasEthernetField(config, "eth.gateway");
    if (!present || eth.gateway == 0 || (eth.gateway & eth.netMask) == (eth.ipAddr & eth.netMask)) {
        return {};
    }
    return {ConfigProblem{ConfigProblem::Severity::Warning,
                          QStringLiteral("eth.gateway"),
                          Code::GatewayOutsideSubnet,
                          {ipv4ToText(eth.gateway), ipv4ToText(eth.ipAddr), ipv4ToText(eth.netMask)}}};
}

// With DHCP on, the module takes what the server gives: the static fields wait unused.
QVector<ConfigProblem> checkEthernet(const ModuleConfig &config)
{
    if (!config.eth || config.eth->dhcp) {
        return {};
    }
    // Both checks run, so a faulty mask does not hold back the gateway warning; errors come first
    // in the list.
    return checkAddressAndMask(config) + checkGateway(config);
}

} // namespace

QVector<ConfigProblem> ConfigValidator::checkValue(const ConfigField &field, const QJsonValue &value)
{
    switch (field.kind()) {
    case ConfigField::Kind::Integer:
        return checkInteger(field, value);
    case ConfigField::Kind::Real:
        return checkReal(field, value);
    case ConfigField::Kind::Switch:
        return value.isBool() ? QVector<ConfigProblem>() : QVector<ConfigProblem>{notAllowed(field, value)};
    case ConfigField::Kind::Choice:
        return checkChoice(field, value);
    case ConfigField::Kind::Address:
        return checkAddress(field, value);
    case ConfigField::Kind::Text:
        return checkText(field, value);
    }
    return {};
}

QVector<ConfigProblem> ConfigValidator::checkTogether(const ModuleConfig &config)
{
    return checkEthernet(config);
}
