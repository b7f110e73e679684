#pragma once

#include <QSerialPort>
#include <QString>

// How the simulated serial module sits on its line, from the command line.
struct SerialSettings
{
    QString portName;
    int baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int address = 1;
    bool startInModbus = false;
    bool rawEngine = false;
};
