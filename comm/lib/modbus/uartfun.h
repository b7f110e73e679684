#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

// Raw serial link used before every serial connection: tells the module at
// an address to leave its ASCII protocol for Modbus RTU, then closes again so
// the Modbus master can open the same port.
class UartFun : public QObject
{
    Q_OBJECT

public:
    explicit UartFun(QObject *parent = nullptr);
    ~UartFun() override;

    // 0 once the command has left and the port is closed again; -1 when the
    // port cannot be opened (nothing is written then).
    int switchToModbusRtu(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                          QSerialPort::StopBits stopBits);

    // The 28 command bytes with the address in characters 1 and 2.
    static QByteArray switchCommand(uchar devId);
    // The line rate actually used: rates outside the standard list fall back to 9600.
    static qint32 lineBaud(int baud);
    // How long the command needs on the line, from the baud argument as given.
    static int switchSleepMs(int baud);

private slots:
    void receive_data();

private:
    QSerialPort *serialPort = nullptr;
};
