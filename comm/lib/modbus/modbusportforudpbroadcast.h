#pragma once

#include "udprequesttracker.h"
#include "udptrafficreporter.h"
#include "virmodbusport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QVector>

class QNetworkDatagram;
class QUdpSocket;

// Modbus holding-register requests to modules on the local Ethernet segment.
// Every request is a datagram broadcast from one socket per local address;
// the module is named by its 12-byte uid inside the datagram, so its IP
// address is never needed. Only replies that answer a request still waiting
// become finished exchanges (UdpRequestTracker); they are handed to the
// receivers from the event loop, never from inside a socket's handler.
class ModbusPortForUdpBroadcast : public VirModbusPort
{
    Q_OBJECT

public:
    static constexpr quint16 kLocalPort = 52445;  // 0xCCDD, bound on every local address
    static constexpr quint16 kModulePort = 52685; // 0xCDCD, where the modules listen
    static constexpr uchar kDefaultDevId = 1;
    // err of a pair answered with an exception, to a read and to a write: the
    // numbers the Modbus client uses for ReadError and WriteError.
    static constexpr int kReadExceptionErr = 1;
    static constexpr int kWriteExceptionErr = 2;
    // err of a pair whose response function code is neither the normal nor
    // the exception answer: the number the Modbus client uses for UnknownError.
    static constexpr int kUnknownResponseErr = 8;
    // What Modbus allows in one request: read holding registers (0x03) and
    // write multiple registers (0x10).
    static constexpr int kMaxReadCount = 125;
    static constexpr int kMaxWriteCount = 123;
    // A module answers a request with one pair; a datagram yields at most
    // this many records, whatever it holds.
    static constexpr int kMaxRecordsPerDatagram = 16;
    // Finished exchanges handed to the receivers per pass of the event loop,
    // so that a thousand answering modules leave the window responsive.
    static constexpr int kRecordsPerPass = 32;
    // Dropped datagrams are counted and logged at most once in this period.
    static constexpr int kDropReportIntervalMs = 1000;

    // Why a received datagram was not decoded.
    enum ReplyCheck { ReplyAccepted, ReplyWrongMagic, ReplyTooShort, ReplyWrongChecksum };

    explicit ModbusPortForUdpBroadcast(QObject *parent = nullptr);
    ~ModbusPortForUdpBroadcast() override;

    // Forgets every request and module of the previous connection and binds
    // the sockets. 0 once at least one is bound; -1 when none could be,
    // replyPortInUse() then says whether another program holds the reply port.
    int connectPort();
    bool replyPortInUse() const;

    // Releases the sockets; requests, known modules and the exchanges not yet
    // handed out are forgotten.
    void closePort() override;
    // 0 when the request went out; -1 for a uid that is not 24 hexadecimal
    // digits, a write to the all-ones uid (that would reach every module on
    // the segment) or too many requests still waiting.
    int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override;
    int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                        QString mcuUid) override;
    int readHoldingReg(int startAddress, ushort cnt, QString mcuUid) override;
    int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid) override;

    // The datagram codec, free of sockets so it can be tested and fuzzed on
    // plain bytes; the receive path calls exactly these.

    // "ZT", 0x00, the 12 uid bytes, the PDU length, the PDU, the checksum.
    static QByteArray buildRequestDatagram(const QByteArray &uidBytes, const QByteArray &pdu);
    // Magic, minimum length and checksum of a received datagram.
    static ReplyCheck checkReply(const QByteArray &datagram);
    // The request/response pairs of a checked reply, in datagram order, at
    // most kMaxRecordsPerDatagram; *mcuUid receives the replying module's uid.
    // Decoding stops at the first pair whose lengths point past the bytes
    // before the checksum or whose register count is not one Modbus allows
    // (1 to kMaxReadCount read, 1 to kMaxWriteCount written, and no more
    // values than the echoed request holds): that pair and anything after it
    // is dropped, the pairs before it are kept.
    static QVector<MB_DATA> parseRevDatagram(const QByteArray &datagram, QString *mcuUid);
    // checkReply, then parseRevDatagram; nothing for a rejected datagram.
    static QVector<MB_DATA> decodeReply(const QByteArray &datagram, QString *mcuUid);

private slots:
    void readFromudpSocket();

private:
    struct Finished
    {
        MB_DATA record;
        QString mcuUid;
    };

    void initUdpSockets();
    void bindEntry(const QNetworkAddressEntry &entry);
    void releaseSocket(QUdpSocket *socket);
    void forgetExchanges();
    int sendRequest(const UdpRequestTracker::Request &request, const QString &mcuUid, const QByteArray &pdu);
    void lookAtInterfacesOncePerPass();
    void sendDatagram(const QByteArray &datagram, const UdpRequestTracker::Request &request);
    void readPending(QUdpSocket *socket);
    void takeDatagram(const QNetworkDatagram &received, const QHostAddress &localAddress);
    void scheduleDelivery();
    void deliverFinished();
    void countDropped(int datagrams, int pairs);
    void reportDropped();

    QList<QUdpSocket *> udpSockets;
    QList<QNetworkAddressEntry> boundEntries;
    // The interfaces were enumerated in this pass of the event loop.
    bool interfacesLookedAt = false;
    // A bind failed because another program holds the reply port.
    bool bindRefusedInUse = false;
    UdpRequestTracker tracker;
    UdpTrafficReporter traffic;
    QQueue<Finished> finished;
    bool deliveryScheduled = false;
    int droppedDatagrams = 0;
    int droppedPairs = 0;
    QTimer dropReportTimer;
};
