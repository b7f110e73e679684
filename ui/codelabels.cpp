/*
 * Maps module codes to the texts the window shows, with an empty string for a code that has no
 * label. The window's boxes skip table codes whose label is empty, so dropping a case here also
 * removes the item from its box.
 */
#include "codelabels.h"

#include "prj/document/codetables.h"

QString CodeLabels::parity(int code)
{
    switch (code) {
    case CodeTables::ParityNone:
        // The literal is the lookup key for translations; changing it loses the translated text
        // until the translation files follow.
        return tr("无校验");
    case CodeTables::ParityOdd:
        return tr("奇校验");
    case CodeTables::ParityEven:
        return tr("偶校验");
    default:
        return QString();
    }
}

QString CodeLabels::serverType(int code)
{
    switch (code) {
    case CodeTables::GenericBroker:
        return tr("通用");
    case CodeTables::Aliyun:
        return tr("阿里云");
    default:
        return QString();
    }
}

QString CodeLabels::publishMode(int code)
{
    switch (code) {
    case CodeTables::PublishOnChange:
        return tr("数据变动时发送");
    case CodeTables::PublishPeriodic:
        return tr("定时发送");
    case CodeTables::PublishOnRequest:
        return tr("询问时发送");
    default:
        return QString();
    }
}

// The ASCII protocol has no label: the tool sets modules up for Modbus RTU.
QString CodeLabels::uartProtocol(int code)
{
    return code == CodeTables::ModbusRtu ? QStringLiteral("MODBUS-RTU") : QString();
}

QString CodeLabels::stopBits(int code)
{
    // The number is its own label, but only for a code in the table: with 1 and 2 listed, 2 gives
    // "2" and 3 gives an empty string.
    for (const CodeName &entry : CodeTables::stopBits) {
        if (entry.code == code) {
            return QString::number(code);
        }
    }
    return QString();
}
