#pragma once

#include "prj/document/transport.h"

#include <QSerialPort>
#include <QString>

// The module a command talks to, and how to reach it.
struct LinkTarget
{
    // Whether the ASCII-to-Modbus command goes out before the serial connect.
    enum class ModeSwitch { Send, Skip };

    Transport transport = Transport::Ethernet;
    QString uid; // Ethernet

    // Serial
    QString portName;
    int baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int address = 1;
    ModeSwitch modeSwitch = ModeSwitch::Send;
};
