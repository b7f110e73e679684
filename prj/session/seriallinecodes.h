#pragma once

#include <QSerialPort>
#include <QString>

// The serial port's parity by the names documents and the command line give
// it ("none", "odd", "even").
namespace SerialParity {

QString name(QSerialPort::Parity parity);
// False for any other name.
bool fromName(const QString &name, QSerialPort::Parity *parity);

} // namespace SerialParity
