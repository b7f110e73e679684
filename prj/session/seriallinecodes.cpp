#include "serialparity.h"

#include "prj/document/codetables.h"

namespace {

QSerialPort::Parity portParity(int code)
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

} // namespace

QString SerialParity::name(QSerialPort::Parity parity)
{
    for (const CodeName &entry : CodeTables::parities) {
        if (portParity(entry.code) == parity) {
            return QLatin1String(entry.name);
        }
    }
    return QString::number(parity);
}

bool SerialParity::fromName(const QString &name, QSerialPort::Parity *parity)
{
    for (const CodeName &entry : CodeTables::parities) {
        if (name == QLatin1String(entry.name)) {
            *parity = portParity(entry.code);
            return true;
        }
    }
    return false;
}
