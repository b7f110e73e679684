#pragma once

#include "prj/document/moduleconfig.h"

#include <QMetaType>
#include <QSerialPort>

// A module that answered a serial scan, and the line setting it answered at.
struct SerialScanHit
{
    QString portName;
    int address = 0;
    int baud = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    ModuleConfig::Device device;
};

Q_DECLARE_METATYPE(SerialScanHit)
