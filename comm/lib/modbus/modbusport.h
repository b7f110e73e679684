#pragma once

#include "comm/lib/modbus/virmodbusport.h"

#include <QList>
#include <QModbusDataUnit>
#include <QModbusDevice>
#include <QMutex>
#include <QPointer>
#include <QSerialPort>
#include <QStringList>

class QModbusReply;
class QModbusRtuSerialMaster;
class QTimer;

// The serial transport: a Modbus RTU master on one serial port. In task mode
// requests wait in a FIFO and a 10 ms task timer sends them one at a time,
// each only after the previous reply has been handled; every finished reply
// becomes one mbRwFinish_sig. In direct mode requests go to the client at once.
class ModbusPort : public VirModbusPort
{
    Q_OBJECT

public:
    explicit ModbusPort(QObject *parent = nullptr);
    ~ModbusPort() override;

    Q_INVOKABLE int connectPort(QString portName, int baud = 9600, uchar devId = 1,
                                QSerialPort::Parity parity = QSerialPort::NoParity,
                                QSerialPort::StopBits stopBits = QSerialPort::OneStop, int commTimeOver = 500,
                                bool enModbusTask = true);
    Q_INVOKABLE int connectPort(QString ip, quint16 port, uchar devId = 1, bool enModbusTask = true);
    Q_INVOKABLE void closePort() override;

    Q_INVOKABLE void setRepeatTimes(int times);
    Q_INVOKABLE void setBaud(int baud);
    Q_INVOKABLE void setParity(QSerialPort::Parity parity);
    Q_INVOKABLE void setStopBits(QSerialPort::StopBits stopBits);
    Q_INVOKABLE QStringList getAllSerialPortInfo();

    Q_INVOKABLE int writeData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress,
                              ushort cnt, QVector<quint16> data, QString mcuUid);
    Q_INVOKABLE int readData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                             QString mcuUid);

    Q_INVOKABLE int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data,
                                    QString mcuUid) override;
    Q_INVOKABLE int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                    QString mcuUid) override;
    Q_INVOKABLE int readHoldingReg(int startAddress, ushort cnt, QString mcuUid) override;
    Q_INVOKABLE int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid) override;

    Q_INVOKABLE int writeCoils(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    Q_INVOKABLE int writeCoils(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                               QString mcuUid);
    Q_INVOKABLE int readCoils(int startAddress, ushort cnt, QString mcuUid);
    // The long read forms of coils, input registers and discrete inputs take
    // the device address second.
    Q_INVOKABLE int readCoils(int startAddress, uchar devId, ushort cnt, QString mcuUid);

    Q_INVOKABLE int writeInputReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    Q_INVOKABLE int writeInputReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                  QString mcuUid);
    Q_INVOKABLE int readInputReg(int startAddress, ushort cnt, QString mcuUid);
    Q_INVOKABLE int readInputReg(int startAddress, uchar devId, ushort cnt, QString mcuUid);

    Q_INVOKABLE int writeDiscreteIn(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    Q_INVOKABLE int writeDiscreteIn(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                    QString mcuUid);
    Q_INVOKABLE int readDiscreteIn(int startAddress, ushort cnt, QString mcuUid);
    Q_INVOKABLE int readDiscreteIn(int startAddress, uchar devId, ushort cnt, QString mcuUid);

signals:
    // The serial line failed (device unplugged, cable pulled) and the port
    // closed itself; every request it held has already ended with an error.
    void lineLost_sig(int err);

private slots:
    void rwFinishCb();
    void modbusTaskSer();
    void uartErr(QModbusDevice::Error err);

private:
    void addMbReqData(MB_DATA mbData);
    bool getMbReqNewData(MB_DATA &mbData);

    static MB_DATA queuedRequest(const QModbusDataUnit &unit, int rw, uchar devId, const QString &mcuUid);
    int sendDirect(const QModbusDataUnit &unit, int rw, uchar devId);
    QModbusReply *sendCurrent();
    void finishReply(QModbusReply *reply);
    void completeCurrent(int err, const QModbusDataUnit &result);
    void abortCurrent(int err);
    void dropDevice();

    QModbusRtuSerialMaster *modbusDevice = nullptr;
    quint8 devId = 1;
    QList<MB_DATA> mbReqList;
    MB_DATA curMbData;
    bool mbBusy = false;
    QMutex mbReqMutex;
    QTimer *modbusTaskTimer = nullptr;
    // Requests made before the first connectPort are queued, so they wait for
    // a client instead of reaching a missing one.
    bool enModbusTask = true;
    // The reply on the wire in task mode; lets a client that is torn down
    // without finishing it still release the port.
    QPointer<QModbusReply> curReply;
    // Set from the first error of a failed line until the line is closed.
    bool lineLost = false;
};
