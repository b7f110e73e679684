#pragma once

#include "comm/lib/modbus/uidwords.h"

#include <QByteArray>
#include <QModbusDataUnit>
#include <QObject>
#include <QString>
#include <QVector>

// The Modbus function codes the module speaks, and the exception answers to
// them (the request's code with the high bit set).
enum FunctionCode : quint8 {
    FcReadHolding = 0x03,
    FcWriteSingle = 0x06,
    FcWriteMultiple = 0x10,
    FcReadException = 0x83,
    FcWriteSingleException = 0x86,
    FcWriteMultipleException = 0x90,
};

// One Modbus exchange as a port reports it when it has finished.
struct MB_DATA
{
    QString mcuUid;              // serial: the uid passed with the request; UDP: always empty
    int rw = 0;                  // 1 read, 0 write
    int err = 0;                 // 0 success, otherwise the transport's error number
    quint8 devId = 0;            // Modbus device (unit) address
    QVector<quint16> readValues; // values of a successful read
    QModbusDataUnit dataUnit;    // the request
};

// The abstract port. Operations only say whether a request was accepted (0)
// or refused (-1); every outcome arrives later through mbRwFinish_sig.
class VirModbusPort : public QObject
{
    Q_OBJECT

public:
    explicit VirModbusPort(QObject *parent = nullptr);
    ~VirModbusPort() override;

public slots:
    virtual void closePort();
    virtual int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    virtual int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                QString mcuUid);
    virtual int readHoldingReg(int startAddress, ushort cnt, QString mcuUid);
    virtual int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid);

signals:
    void mbRwFinish_sig(MB_DATA curMbData, QString mcuUid);
};

// Returns the 12 bytes of the uid; *ok is false for a uid that is not
// 24 hexadecimal digits, and the bytes must not be used then.
QByteArray mcuUidToBytes(QString mcuUid, bool *ok);

// Request PDUs as they travel inside a datagram: device address, function
// code, then the big-endian payload.
QByteArray getMbOriCommDataReadHoldingReg(int startAddress, ushort cnt, uchar devId);
QByteArray getMbOriCommDataWriteHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, uchar devId);

// The 16-bit datagram checksum lives in the low 16 bits of the result.
int calcCheckSum(const uchar *bytes, int len);
int calcCheckSum(const QByteArray &bytes, int len);
