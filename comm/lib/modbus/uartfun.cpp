#include "uartfun.h"

#include "comm/lib/modbus/serialtrafficreporter.h"
#include "comm/lib/modbus/traffictap.h"

#include <QDebug>
#include <QThread>

namespace {
const char kCommandTemplate[] = "$01CM_ZTASCII_TO_MODBUSRTU\r\n";
const int kCommandLength = 28;
const int kFallbackBaud = 9600;
const int kReadBufferSize = 4096;
const int kWriteWaitMs = 1;
// 28 characters of 11 bits each: 308000 / baud milliseconds on the line.
const double kCommandBitsTimesMs = 308000.0;
const int kSettleMs = 20;
const int kStandardBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

UartFun::UartFun(QObject *parent) : QObject(parent)
{
    serialPort = new QSerialPort();
    connect(serialPort, &QSerialPort::readyRead, this, &UartFun::receive_data);
}

UartFun::~UartFun()
{
    disconnect(serialPort, &QSerialPort::readyRead, this, &UartFun::receive_data);
    if (serialPort->isOpen()) {
        serialPort->clear();
        serialPort->close();
    }
    delete serialPort;
}

QByteArray UartFun::switchCommand(uchar devId)
{
    QByteArray command(kCommandTemplate, kCommandLength);
    command[1] = static_cast<char>('0' + (devId >> 4));
    command[2] = static_cast<char>('0' + (devId & 0x0F));
    return command;
}

qint32 UartFun::lineBaud(int baud)
{
    for (int standard : kStandardBauds) {
        if (baud == standard) {
            return baud;
        }
    }
    return kFallbackBaud;
}

// A rate of zero or below would make the wait infinite or negative; such a
// rate runs the line at the fallback rate, so the wait is sized for that.
int UartFun::switchSleepMs(int baud)
{
    const double rate = baud > 0 ? baud : kFallbackBaud;
    return static_cast<int>(kCommandBitsTimesMs / rate + kSettleMs);
}

int UartFun::switchToModbusRtu(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                               QSerialPort::StopBits stopBits)
{
    if (sendSwitchCommand(portName, baud, devId, parity, stopBits) != 0) {
        return -1;
    }
    // No answer comes back: wait until the command has left the line before
    // the port is handed to the Modbus master.
    QThread::msleep(static_cast<unsigned long>(switchSleepMs(baud)));
    closePort();
    return 0;
}

int UartFun::sendSwitchCommand(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                               QSerialPort::StopBits stopBits)
{
    if (serialPort->isOpen()) {
        serialPort->clear();
        serialPort->close();
    }
    serialPort->setPortName(portName);
    if (!serialPort->open(QIODevice::WriteOnly)) {
        return -1;
    }
    serialPort->setBaudRate(lineBaud(baud), QSerialPort::AllDirections);
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setParity(parity);
    serialPort->setStopBits(stopBits);
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    serialPort->setReadBufferSize(kReadBufferSize);
    serialPort->write(switchCommand(devId));
    if (TrafficTap::isWatched()) {
        SerialTrafficReporter::switchCommandSent(switchCommand(devId), devId, portName);
    }
    serialPort->flush();
    serialPort->waitForBytesWritten(kWriteWaitMs);
    return 0;
}

void UartFun::closePort()
{
    serialPort->close();
}

void UartFun::receive_data()
{
    qDebug() << serialPort->readAll();
}
