#pragma once

#include "virmodbusport.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>
#include <QVector>

class QUdpSocket;

// Modbus holding-register requests to modules on the local Ethernet segment.
// Every request is a datagram broadcast from one socket per local address;
// the module is named by its 12-byte uid inside the datagram, so its IP
// address is never needed. Replies are not matched to requests and nothing
// times out: whoever waits decides how long.
class ModbusPortForUdpBroadcast : public VirModbusPort
{
    Q_OBJECT

public:
    static constexpr quint16 kLocalPort = 52445;  // 0xCCDD, bound on every local address
    static constexpr quint16 kModulePort = 52685; // 0xCDCD, where the modules listen
    static constexpr uchar kDefaultDevId = 1;
    // err of a pair whose response function code is neither the normal nor
    // the exception answer: the number the Modbus client uses for UnknownError.
    static constexpr int kUnknownResponseErr = 8;

    // Why a received datagram was not decoded.
    enum ReplyCheck { ReplyAccepted, ReplyWrongMagic, ReplyTooShort, ReplyWrongChecksum };

    explicit ModbusPortForUdpBroadcast(QObject *parent = nullptr);
    ~ModbusPortForUdpBroadcast() override;

    // 0 once sockets are bound; -1 when none could be, replyPortInUse()
    // then says whether another program holds the reply port.
    int connectPort();
    bool replyPortInUse() const;
    void sendBroadcast(const char *data, int len, quint16 port);

    void closePort() override;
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
    // The request/response pairs of a checked reply, in datagram order; *mcuUid
    // receives the replying module's uid. Decoding stops at the first pair
    // whose lengths point past the bytes before the checksum: that pair and
    // anything after it is dropped, the pairs before it are kept.
    static QVector<MB_DATA> parseRevDatagram(const QByteArray &datagram, QString *mcuUid);
    // checkReply, then parseRevDatagram; nothing for a rejected datagram.
    static QVector<MB_DATA> decodeReply(const QByteArray &datagram, QString *mcuUid);

private slots:
    void readFromudpSocket();

private:
    void initUdpSockets();
    void bindEntry(const QNetworkAddressEntry &entry);
    int sendRequest(const QByteArray &pdu, const QString &mcuUid);
    void releaseSocket(QUdpSocket *socket);

    QList<QUdpSocket *> udpSockets;
    QList<QNetworkAddressEntry> boundEntries;
    // The socket whose datagrams are being delivered: a receiver may close
    // the port from its slot, and that socket must outlive the read loop.
    QUdpSocket *readingSocket = nullptr;
    // The interfaces were enumerated in this pass of the event loop.
    bool interfacesLookedAt = false;
};
