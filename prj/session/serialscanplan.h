#pragma once

#include <QSerialPort>
#include <QString>
#include <QVector>

// What a serial scan tries: every address at every rate and parity, in that
// order of nesting (all addresses at one line setting before the next).
struct SerialScanPlan
{
    QString portName;
    QVector<int> bauds = {9600};
    QVector<QSerialPort::Parity> parities = {QSerialPort::NoParity};
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int firstAddress = 1;
    int lastAddress = 247;
    // Send the ASCII-to-Modbus command to each address before its read, for
    // modules still in their factory protocol.
    bool sendModeSwitch = false;
    // Added to each address's wait, for a line slower to answer than its rate
    // says (a serial server over a network, a converter that buffers).
    int extraWaitMs = 0;

    int addressCount() const { return lastAddress >= firstAddress ? lastAddress - firstAddress + 1 : 0; }
    int stepCount() const { return addressCount() * bauds.size() * parities.size(); }
};
