#pragma once

#include <QSerialPort>
#include <QString>

// The serial line's parity and stop bits as the module's code tables
// (CodeTables) know them: by code, and by the names documents and the
// command line give them. The window, the command line and the scan all
// open a line through these, so a setting means the same on every face.
namespace SerialLineCodes {

// The module's parity code (CodeTables::Parity) and the line's parity.
QSerialPort::Parity parity(int code);
int parityCode(QSerialPort::Parity parity);
// "none", "odd", "even"; false for any other name.
QString parityName(QSerialPort::Parity parity);
bool parityFromName(const QString &name, QSerialPort::Parity *parity);
// The count of stop bits, a code of CodeTables::stopBits.
QSerialPort::StopBits stopBits(int count);
// "1" or "2"; false for any other text.
bool stopBitsFromCount(const QString &count, QSerialPort::StopBits *stopBits);

} // namespace SerialLineCodes
