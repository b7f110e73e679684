/*
 * Converts parity and stop bits between the module's codes, the QSerialPort values and text. The
 * text lookups walk the CodeTables lists and convert the code they find with the same functions
 * used for bare codes, so both ways give the same setting. When a text is not found, the output is
 * left untouched.
 */
#include "seriallinecodes.h"

#include "prj/document/codetables.h"

QSerialPort::Parity SerialLineCodes::parity(int code)
{
    switch (code) {
    case CodeTables::ParityOdd:
        return QSerialPort::OddParity;
    case CodeTables::ParityEven:
        return QSerialPort::EvenParity;
    default:
        return QSerialPort::NoParity;
    }
}

// Mark and space parity have no code here and come out as ParityNone, so converting back does not
// restore them.
int SerialLineCodes::parityCode(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::OddParity:
        return CodeTables::ParityOdd;
    case QSerialPort::EvenParity:
        return CodeTables::ParityEven;
    default:
        return CodeTables::ParityNone;
    }
}

QString SerialLineCodes::parityName(QSerialPort::Parity parity)
{
    for (const CodeName &entry : CodeTables::parities) {
        if (SerialLineCodes::parity(entry.code) == parity) {
            return QLatin1String(entry.name);
        }
    }
    // Reached for a parity that parity() gives for no table entry: SpaceParity, for instance,
    // becomes "4".
    return QString::number(parity);
}

bool SerialLineCodes::parityFromName(const QString &name, QSerialPort::Parity *parity)
{
    for (const CodeName &entry : CodeTables::parities) {
        if (name == QLatin1String(entry.name)) {
            *parity = SerialLineCodes::parity(entry.code);
            return true;
        }
    }
    return false;
}

// Any count other than 2 gives one stop bit, so callers with unchecked text use
// stopBitsFromCount().
QSerialPort::StopBits SerialLineCodes::stopBits(int count)
{
    return count == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

bool SerialLineCodes::stopBitsFromCount(const QString &count, QSerialPort::StopBits *stopBits)
{
    for (const CodeName &entry : CodeTables::stopBits) {
        if (count == QString::number(entry.code)) {
            *stopBits = SerialLineCodes::stopBits(entry.code);
            return true;
        }
    }
    return false;
}
