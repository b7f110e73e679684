#pragma once

#include <QCoreApplication>
#include <QString>

// The window's labels for the codes of the module's code tables
// (CodeTables), in the window's language. Every box, list and status line
// that shows one of these codes takes its label from here, so a code reads
// the same wherever the window shows it. An empty label means the window
// offers no such code.
class CodeLabels
{
    Q_DECLARE_TR_FUNCTIONS(CodeLabels)

public:
    // "无校验", "奇校验", "偶校验"
    static QString parity(int code);
    // "通用", "阿里云"
    static QString serverType(int code);
    // "数据变动时发送", "定时发送", "询问时发送"
    static QString publishMode(int code);
    // "MODBUS-RTU", the one protocol offered, named alike in every language.
    static QString uartProtocol(int code);
    // The count of stop bits: "1", "2".
    static QString stopBits(int code);
};
