#pragma once

#include "prj/document/configproblem.h"
#include "prj/history/historyfailure.h"
#include "prj/session/applyreport.h"
#include "prj/session/exchangefailure.h"

#include <QCoreApplication>
#include <QString>

class ConfigField;

// The configuration layer's facts in the window's language: problems with a
// configuration and failed exchanges with a module. Field paths, values and
// the system's own reasons stand as they are.
class FactText
{
    Q_DECLARE_TR_FUNCTIONS(FactText)

public:
    // "uart.address: 0 不允许 (允许: 1-247)"
    static QString problem(const ConfigProblem &problem);
    // The box that stops a write button: label names the field as the window
    // shows it. "“自动发送间隔时间（ms）”的值70000超出范围（0-65535），未写入"
    static QString refusal(const ConfigProblem &problem, const QString &label);
    // "串口配置: 1500 毫秒内无应答 (已尝试 3 次)"
    static QString failure(const ExchangeFailure &failure);
    // Why a block failed, empty when it did not.
    static QString blockError(const ApplyReport::Block &block);
    // "修改记录 /path/history.sqlite 不可用 (打开): database disk image is malformed"
    static QString history(const HistoryFailure &failure);
    // Only the reason: "由更新的版本写入 (结构版本 3)"
    static QString historyReason(const HistoryFailure &failure);

private:
    static QString message(const ConfigProblem &problem);
    static QString valueMessage(const ConfigProblem &problem);
    static QString fileMessage(const ConfigProblem &problem);
    static QString planMessage(const ConfigProblem &problem);
    static QString sheetMessage(const ConfigProblem &problem);
    static QString notAllowed(const ConfigProblem &problem);
    static QString allowed(const ConfigField &field);
    static QString range(const QString &path);
    static QString addressFault(ModuleAddressRule::Fault fault);
    static QString moduleAddress(const ConfigProblem &problem);
    static QString interfaceOfBlock(const QString &block);
    static QString sharedValue(const QString &column);
    static QString requestName(const QString &block);
    static QString failureReason(const ExchangeFailure &failure);
    static QString transportError(const ExchangeFailure &failure);
    static QString historyOperation(HistoryFailure::Operation operation);
};
