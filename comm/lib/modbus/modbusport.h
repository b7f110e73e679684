#pragma once

#include "comm/lib/modbus/serialtrafficreporter.h"
#include "comm/lib/modbus/virmodbusport.h"

#include <QElapsedTimer>
#include <QList>
#include <QModbusDataUnit>
#include <QModbusDevice>
#include <QMutex>
#include <QPointer>
#include <QSerialPort>
#include <QStringList>

class LineSettler;
class QModbusReply;
class QModbusRtuSerialMaster;
class QTimer;

// The serial transport: a Modbus RTU master on one serial port. In task mode
// requests wait in a bounded FIFO and a 10 ms task timer sends them one at a
// time, each only after the previous reply has been handled; every accepted
// request ends in exactly one mbRwFinish_sig. In direct mode requests go to
// the client at once.
//
// A reply is trusted only when it answers the request on the wire: the
// toolkit's client pairs replies by device address and function code alone,
// so a late answer to an earlier request would pass for the current one.
// After a time-out the queue is held until the line has gone quiet.
// Nothing outlives the line: a close, a reconnect or a failed line ends
// every pending request with an error, and a closed port refuses requests.
class ModbusPort : public VirModbusPort
{
    Q_OBJECT

public:
    // err of an exchange whose reply does not answer the request (another
    // register count or start address, or a write echo that differs): most
    // likely a late answer to an earlier request. Outside the range of
    // QModbusDevice::Error.
    static constexpr int kReplyMismatchErr = 100;
    // err of a queued request that the Modbus client refused to put on the
    // line (a register type it cannot write, for one).
    static constexpr int kRequestNotSentErr = 101;
    // Requests that may wait behind the one on the wire; more are refused.
    static constexpr int kMaxQueuedRequests = 256;

    explicit ModbusPort(QObject *parent = nullptr);
    ~ModbusPort() override;

    Q_INVOKABLE int connectPort(QString portName, int baud = 9600, uchar devId = 1,
                                QSerialPort::Parity parity = QSerialPort::NoParity,
                                QSerialPort::StopBits stopBits = QSerialPort::OneStop, int commTimeOver = 500,
                                bool enModbusTask = true);
    Q_INVOKABLE int connectPort(QString ip, quint16 port, uchar devId = 1, bool enModbusTask = true);
    Q_INVOKABLE void closePort() override;
    // Why the last connectPort failed, in the system's words; empty if it did not.
    QString connectError() const;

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
    // Where the line stands; every way out of AwaitingReply leads back to
    // Ready, Settling or Closed.
    enum class LineState {
        Closed,        // no open line: requests are refused
        Ready,         // open, nothing on the wire
        AwaitingReply, // curMbData is on the wire
        Settling,      // late answers may still come: the queue waits for a quiet line
    };

    int addMbReqData(const MB_DATA &mbData);
    bool getMbReqNewData(MB_DATA &mbData);

    static MB_DATA queuedRequest(const QModbusDataUnit &unit, int rw, uchar devId, const QString &mcuUid);
    int sendDirect(const QModbusDataUnit &unit, int rw, uchar devId);
    QModbusReply *send(const MB_DATA &request);
    QModbusReply *sendCurrent();
    void finishReply(QModbusReply *reply);
    void finishDirectReply(QModbusReply *reply);
    void completeCurrent(int err, const QVector<quint16> &values);
    void reportResult(const MB_DATA &record);
    void reportAnswer(const QModbusReply &reply, int err);
    QString portName() const;
    void startSettling();
    void lineSettled(qint64 elapsedMs);
    bool openLine();
    QList<MB_DATA> takePending();
    void shutLine();
    void endPending(const QList<MB_DATA> &pending, int err);
    void loseLine(int err);

    QModbusRtuSerialMaster *modbusDevice = nullptr;
    quint8 devId = 1;
    QList<MB_DATA> mbReqList;
    MB_DATA curMbData;
    LineState lineState = LineState::Closed;
    QMutex mbReqMutex;
    QTimer *modbusTaskTimer = nullptr;
    // Task mode until a connectPort says otherwise; a closed port refuses
    // requests in either mode.
    bool enModbusTask = true;
    // The reply on the wire in task mode; lets a client that is torn down
    // without finishing it still release the port.
    QPointer<QModbusReply> curReply;
    // Since curMbData was handed to the client: an exchange that took longer
    // than the response time-out has seen one, whatever its outcome.
    QElapsedTimer exchangeClock;
    LineSettler *settler = nullptr;
    SerialTrafficReporter traffic;
    // Set from the first error of a failed line until the line is closed.
    bool lineFailurePending = false;
};
