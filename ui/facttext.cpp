/*
 * Turns the records of the configuration layer into translated sentences, without keeping any
 * state between calls. A configuration problem runs through a chain of four switches, from sheet
 * to plan to file to single value; each answers the codes it knows and hands the rest on. Failed
 * exchanges are put together from the name of the request and a reason, and that reason depends on
 * the transport for error numbers. Problem arguments are read by position with value(), which
 * gives an empty string for a missing one, so each sentence relies on the order in which its
 * code's arguments were filled in.
 */
#include "facttext.h"

#include "prj/document/configfield.h"

#include <QModbusDevice>

namespace {

using Code = ConfigProblem::Code;
using Fault = ModuleAddressRule::Fault;

// Over UDP 1 and 2 are exception answers to a read and a write.
const int kLastUdpException = 2;

// Joins the numbers with a comma and a space: 1, 2 and 5 become "1, 2, 5". An empty list gives an
// empty string.
QString joined(const QVector<qint64> &values)
{
    QStringList texts;
    for (qint64 value : values) {
        texts << QString::number(value);
    }
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString FactText::problem(const ConfigProblem &problem)
{
    const QString text = message(problem);
    // A problem without a path stands alone, so no stray colon leads the line.
    return problem.path.isEmpty() ? text : problem.path + QStringLiteral(": ") + text;
}

// Gives the codes listed here a sentence of their own in terms of the window's label. Every other
// code falls back to the general message, with the label in the place of the field path.
QString FactText::refusal(const ConfigProblem &problem, const QString &label)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::ZeroCharacter:
    case Code::NotLatin1Secret:
    case Code::NotLatin1:
        // Three codes share one sentence that quotes neither the value nor the character, so it
        // suits a secret as well as plain text.
        return tr("“%1”中有模块无法保存的字符（只能使用Latin-1字符），未写入").arg(label);
    case Code::TooLong:
        // Argument 1 is the limit; argument 0, the length found, is left out here, though
        // valueMessage() shows both.
        return tr("“%1”超过%2个字符，模块无法保存，未写入").arg(label, a.value(1));
    case Code::NotModuleAddress:
        return tr("IP地址%1不可用：它是%2，设备重启后将无法访问")
            .arg(a.value(0), addressFault(problem.addressFault));
    case Code::NotSubnetMask:
        return tr("子网掩码%1不可用：%2").arg(a.value(0), addressFault(problem.addressFault));
    case Code::NotAllowed:
        return tr("“%1”的值%2超出范围（%3），未写入").arg(label, a.value(0), range(problem.path));
    default:
        return problem.path.isEmpty() ? message(problem) : label + QStringLiteral(": ") + message(problem);
    }
}

QString FactText::failure(const ExchangeFailure &failure)
{
    // For a restart that got no answer in 1500 ms on its only attempt this reads "重启: 1500
    // 毫秒内无应答".
    return requestName(failure.block) + QStringLiteral(": ") + failureReason(failure);
}

QString FactText::blockError(const ApplyReport::Block &block)
{
    // The failure record is looked at only for a block whose outcome is Failed; every other
    // outcome gives the empty text.
    if (block.outcome != ApplyReport::Outcome::Failed) {
        return QString();
    }
    // A failure during read-back comes after the write, so the text says first that the values
    // were written. Otherwise a reader would take the module to be unchanged.
    return block.failedOnReadBack ? tr("已写入, 但读回失败: %1").arg(failure(block.failure))
                                  : failure(block.failure);
}

QString FactText::history(const HistoryFailure &failure)
{
    // Both sentences take path, operation and reason in the same order, so one arg() call serves
    // either. It fills all three places in a single pass, which leaves a "%2" inside a file path
    // as it is.
    const QString text =
        failure.busy ? tr("修改记录 %1 被其他程序占用 (%2): %3") : tr("修改记录 %1 不可用 (%2): %3");
    return text.arg(failure.path, historyOperation(failure.operation), historyReason(failure));
}

QString FactText::historyReason(const HistoryFailure &failure)
{
    switch (failure.reason) {
    case HistoryFailure::Reason::System:
        return failure.systemReason;
    case HistoryFailure::Reason::DriverMissing:
        return tr("没有安装 Qt 的 SQLite 驱动");
    case HistoryFailure::Reason::NotHistoryFile:
        return tr("不是修改记录文件 (没有结构版本)");
    case HistoryFailure::Reason::NewerSchema:
        return tr("由更新的版本写入 (结构版本 %1)").arg(failure.schemaVersion);
    case HistoryFailure::Reason::ReadOnly:
        return tr("以只读方式打开");
    case HistoryFailure::Reason::ServerDriverMissing:
        return tr("没有安装 Qt 的 PostgreSQL 驱动");
    case HistoryFailure::Reason::PasswordInAddress:
        return tr("地址中含有密码: 请改用 ~/.pgpass 或 PGPASSWORD 提供密码");
    case HistoryFailure::Reason::BadServerAddress:
        return tr("不是 postgresql://用户@主机:端口/数据库 形式的地址");
    }
    // The switch has no default, so a compiler that checks enum switches can point out a reason
    // added without a text. This line only serves the values no case names.
    return QString();
}

QString FactText::historyOperation(HistoryFailure::Operation operation)
{
    switch (operation) {
    case HistoryFailure::Operation::Open:
        return tr("打开");
    case HistoryFailure::Operation::Read:
        return tr("读取");
    case HistoryFailure::Operation::Write:
        return tr("写入");
    }
    return QString();
}

QString FactText::message(const ConfigProblem &problem)
{
    // The chain has to be entered at its outermost switch, as the inner ones don't know the outer
    // codes. NotAllowed, for one, passes through sheetMessage(), planMessage() and fileMessage()
    // before valueMessage() answers it.
    return sheetMessage(problem);
}

QString FactText::valueMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::NotAllowed:
        return notAllowed(problem);
    case Code::ZeroCharacter:
        return tr("零字符会截断设备中的文本");
    case Code::NotLatin1Secret:
        // Unlike the next case, this names no character and no code point, as either would give
        // away a piece of the secret.
        return tr("含有单字节西欧字符集以外的字符");
    case Code::NotLatin1:
        // The second argument has to arrive as bare hexadecimal digits, since only "U+" is put
        // before it.
        return tr("字符 %1 (U+%2) 不在单字节西欧字符集内").arg(a.value(0), a.value(1));
    case Code::TooLong:
        return tr("%1 字节, 最多 %2 字节").arg(a.value(0), a.value(1));
    case Code::NotSubnetMask:
        return tr("%1 不是子网掩码: %2").arg(a.value(0), addressFault(problem.addressFault));
    case Code::NotModuleAddress:
        return moduleAddress(problem);
    case Code::GatewayOutsideSubnet:
        return tr("%1 不在 %2/%3 的子网内").arg(a.value(0), a.value(1), a.value(2));
    default:
        // End of the chain: a code that none of the four switches names comes out empty here. A
        // new code therefore needs a case in one of them.
        return QString();
    }
}

QString FactText::fileMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::CannotRead:
        return tr("无法读取 %1: %2").arg(a.value(0), a.value(1));
    case Code::MalformedJson:
        return tr("文件格式错误 (第 %1 字节): %2").arg(a.value(0), a.value(1));
    case Code::NotJsonObject:
        return tr("文件内容应为一个对象");
    case Code::FormatMissing:
        return tr("缺少此项; 配置文件以 \"format\": %1 开头").arg(a.value(0));
    case Code::FormatUnknown:
        return tr("版本 %1 未知 (本程序读取版本 %2)").arg(a.value(0), a.value(1));
    case Code::NotObject:
        return tr("应为一个对象");
    case Code::UnknownFileKey:
        return tr("未知的键 (已知: %1)").arg(a.value(0));
    case Code::NotMac:
        return tr("应为六个十六进制字节, 如 12:a0:0c:2e:ef:9e");
    case Code::NotInterfaceMask:
        return tr("应为 0-%1 的整数").arg(a.value(0));
    case Code::NotOfServerTypeInFile:
        return tr("不属于服务器类型 %1").arg(a.value(0));
    case Code::NeedsServerTypeInBlock:
        return tr("需要在同一块中给出 mqtt.serverType");
    default:
        return valueMessage(problem);
    }
}

QString FactText::planMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::NotAssignment:
        return tr("\"%1\" 不是 键=值 的形式").arg(a.value(0));
    case Code::IdentityNotSettable:
        return tr("设备标识不能设置");
    case Code::UnknownAssignmentKey:
        return tr("未知的键 (可用: %1)").arg(a.value(0));
    case Code::NotOfWantedServerType:
        return tr("不属于设备将有的服务器类型; 请同时设置 mqtt.serverType");
    case Code::WrittenEmpty:
        return tr("文件中没有此项, 设备 (另一种服务器类型) 也没有可保留的值: 将写入空值");
    case Code::NoInterface:
        return tr("目标设备没有%1接口").arg(interfaceOfBlock(a.value(0)));
    default:
        return fileMessage(problem);
    }
}

QString FactText::sheetMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::UnknownColumn:
        return tr("未知的列 (可用: uid, %1)").arg(a.value(0));
    case Code::ColumnTwice:
        return tr("列重复");
    case Code::NoUidColumn:
        return tr("表格没有 uid 列");
    case Code::UidNotFound:
        return tr("搜索未找到设备 \"%1\"").arg(a.value(0));
    case Code::UidAlreadyInRow:
        return tr("uid 已在第 %1 行").arg(a.value(0));
    case Code::SameValueAsRow:
        return tr("与第 %1 行%2 (%3)").arg(a.value(0), sharedValue(problem.path), a.value(1));
    case Code::SameValueAsModule:
        return tr("与设备 %1 %2 (%3)").arg(a.value(0), sharedValue(problem.path), a.value(1));
    case Code::SameValueAsOutsider:
        return tr("与表格外的设备 %1 %2 (%3)").arg(a.value(0), sharedValue(problem.path), a.value(1));
    case Code::GatewayOutsideModuleSubnet:
        return tr("%1 不在设备的子网 %2/%3 内").arg(a.value(0), a.value(1), a.value(2));
    default:
        return planMessage(problem);
    }
}

QString FactText::notAllowed(const ConfigProblem &problem)
{
    const QString value = problem.arguments.value(0);
    const ConfigField *field = ConfigField::find(problem.path);
    // An empty value is told in words, as nothing would stand before "不允许" otherwise. A path that
    // names no field leaves the allowed part empty instead of following a null pointer. Both
    // places are filled in one pass, so a "%2" typed into the value is shown as typed.
    return tr("%1 不允许 (允许: %2)")
        .arg(value.isEmpty() ? tr("空值") : value, field ? allowed(*field) : QString());
}

QString FactText::allowed(const ConfigField &field)
{
    switch (field.kind()) {
    case ConfigField::Kind::Integer:
        // An integer field has either a list of values or a range; an empty list means that its
        // bounds count.
        if (field.allowedValues().isEmpty()) {
            return QStringLiteral("%1-%2").arg(field.minimum()).arg(field.maximum());
        }
        return tr("以下之一: %1").arg(joined(field.allowedValues()));
    case ConfigField::Kind::Real:
        // The lower bound itself is excluded and the upper one included, which a plain "%1-%2"
        // would not tell.
        return tr("大于 %1, 最大 %2 的数").arg(field.minimum()).arg(field.maximum());
    case ConfigField::Kind::Switch:
        return tr("true 或 false");
    case ConfigField::Kind::Choice: {
        QStringList names;
        for (const ConfigField::Choice &choice : field.choices()) {
            names << QLatin1String(choice.name);
        }
        return tr("以下之一: %1").arg(names.join(QStringLiteral(", ")));
    }
    case ConfigField::Kind::Address:
        return tr("点分十进制地址, 如 192.168.1.30");
    case ConfigField::Kind::Text:
        // The 120 is part of the sentence and not asked from the field, so translations carry the
        // number as well.
        return tr("最多 120 个单字节西欧字符的文本");
    }
    return QString();
}

// A number field's bounds, or the numbers it takes, briefly.
QString FactText::range(const QString &path)
{
    const ConfigField *field = ConfigField::find(path);
    // A path without a field has no bounds to tell.
    if (!field) {
        return QString();
    }
    if (field->allowedValues().isEmpty()) {
        return QStringLiteral("%1-%2").arg(field->minimum()).arg(field->maximum());
    }
    return joined(field->allowedValues());
}

QString FactText::addressFault(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::Unspecified:
        return tr("未指定地址");
    case Fault::LimitedBroadcast:
        return tr("广播地址");
    case Fault::Loopback:
        return tr("环回地址(127.0.0.0/8)");
    case Fault::Multicast:
        return tr("组播地址(224.0.0.0/4)");
    case Fault::Reserved:
        return tr("保留地址(240.0.0.0/4)");
    case Fault::SubnetNetwork:
        return tr("本子网的网络地址");
    case Fault::SubnetBroadcast:
        return tr("本子网的广播地址");
    case Fault::MaskWithHoles:
        return tr("掩码中的1必须连续，如255.255.255.0");
    case Fault::MaskWithoutNetwork:
        return tr("掩码不能全为0");
    }
    return QString();
}

// The subnet's own addresses are told with the mask that makes them so.
QString FactText::moduleAddress(const ConfigProblem &problem)
{
    QString text = tr("%1 不是设备可以使用的地址: %2")
                       .arg(problem.arguments.value(0), addressFault(problem.addressFault));
    if (problem.addressFault == Fault::SubnetNetwork || problem.addressFault == Fault::SubnetBroadcast) {
        text += tr(" (掩码 %1)").arg(problem.arguments.value(1));
    }
    return text;
}

QString FactText::interfaceOfBlock(const QString &block)
{
    if (block == QLatin1String("uart")) {
        return tr("串口");
    }
    if (block == QLatin1String("can")) {
        return tr("CAN");
    }
    // Every other name is told as Ethernet, mqtt included.
    return tr("以太网");
}

// The value no two modules may share, by the column that holds it.
QString FactText::sharedValue(const QString &column)
{
    if (column == QLatin1String("eth.ip")) {
        return tr("的 IP 地址相同");
    }
    if (column == QLatin1String("mqtt.clientId")) {
        return tr("的 MQTT 客户端标识相同");
    }
    // Any column not tested above is told as the CAN address, so another column whose values must
    // differ needs its own test before this line.
    return tr("的 CAN 地址相同");
}

// The request by the block it reads or writes, or what else it does.
QString FactText::requestName(const QString &block)
{
    // The starting value only initializes the variable; it is read only after
    // configBlockFromName() has succeeded.
    ConfigBlock configBlock = ConfigBlock::Uart;
    if (configBlockFromName(block, &configBlock)) {
        switch (configBlock) {
        case ConfigBlock::Uart:
            return tr("串口配置");
        case ConfigBlock::Can:
            return tr("CAN配置");
        case ConfigBlock::Ethernet:
            return tr("以太网配置");
        case ConfigBlock::Mqtt:
            return tr("MQTT配置");
        }
    }
    // Requests that are no configuration block are known by these fixed strings, which must match
    // the names given to the failure record letter for letter.
    if (block == QLatin1String("device information")) {
        return tr("设备信息");
    }
    if (block == QLatin1String("commit")) {
        return tr("提交");
    }
    if (block == QLatin1String("restart")) {
        return tr("重启");
    }
    // An unknown name is shown untranslated, so the failure still says which request it belongs
    // to.
    return block;
}

QString FactText::failureReason(const ExchangeFailure &failure)
{
    switch (failure.reason) {
    case ExchangeFailure::Reason::NoAnswer:
        // The time is shown as recorded, not multiplied by the attempts: 1500 ms and 3 attempts
        // read as 1500 ms, not 4500. A single attempt is not mentioned.
        if (failure.attempts > 1) {
            return tr("%1 毫秒内无应答 (已尝试 %2 次)").arg(failure.timeoutMs).arg(failure.attempts);
        }
        return tr("%1 毫秒内无应答").arg(failure.timeoutMs);
    case ExchangeFailure::Reason::Refused:
        return tr("端口拒绝了请求");
    case ExchangeFailure::Reason::Failed:
        return transportError(failure);
    case ExchangeFailure::Reason::WrongSignature:
        return tr("签名错误: 设备信息块不含 \"YV\"");
    }
    return QString();
}

// The serial port reports the Modbus client's error numbers.
QString FactText::transportError(const ExchangeFailure &failure)
{
    // The transport must be told apart before the number is read, because the same number means
    // different things. Error 5 is a timeout in QModbusDevice's numbering, but over Ethernet it is
    // reported as an invalid answer with its number; 1 and 2 are exception answers only over
    // Ethernet.
    if (failure.transport == Transport::Ethernet) {
        if (failure.err >= 1 && failure.err <= kLastUdpException) {
            return tr("设备返回了异常应答");
        }
        return tr("设备的应答不是有效的应答 (错误 %1)").arg(failure.err);
    }
    switch (failure.err) {
    case QModbusDevice::TimeoutError:
        return tr("超时: 设备在线路上没有应答");
    case QModbusDevice::ProtocolError:
        return tr("设备返回了异常应答");
    case QModbusDevice::ReplyAbortedError:
        return tr("请求被中止 (线路断开或端口关闭)");
    case QModbusDevice::ConnectionError:
        return tr("串行线路故障");
    default:
        // Errors without a sentence of their own, such as QModbusDevice::ReadError, keep their
        // number so that they can still be told apart.
        return tr("串口错误 %1").arg(failure.err);
    }
}
