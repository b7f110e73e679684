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
    // port cannot be opened (nothing is written then). Blocks the calling
    // thread for switchSleepMs(baud).
    int switchToModbusRtu(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                          QSerialPort::StopBits stopBits);

    // The same in two halves, for a caller that must not block: opens the
    // port and writes the command, leaving the port open (0), or returns -1
    // when the port cannot be opened. The caller waits switchSleepMs(baud)
    // and then calls closePort(), before the Modbus master takes the port.
    int sendSwitchCommand(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                          QSerialPort::StopBits stopBits);
    void closePort();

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
