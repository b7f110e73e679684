#pragma once

#include <QByteArray>

// The module's side of the UDP datagrams: a request names the module by its
// 12-byte id and carries one Modbus PDU (with a device address byte); the reply
// echoes that PDU and adds the response PDU.
namespace ModuleDatagram {

constexpr quint16 kModulePort = 52685;
constexpr quint16 kToolPort = 52445;
constexpr int kUidSize = 12;

enum class Verdict { Accepted, Magic, Length, Checksum };

struct Request
{
    QByteArray uid; // 12 bytes
    QByteArray pdu; // device address, function code, data
};

// 16-bit datagram checksum over the first len bytes.
quint16 checksum(const char *bytes, int len);
Verdict parse(const QByteArray &datagram, Request *request);
// The id field of any datagram long enough to have one, else empty.
QByteArray uidField(const QByteArray &datagram);
QByteArray buildReply(const QByteArray &uid, const QByteArray &requestPdu, const QByteArray &responsePdu,
                      bool spoilChecksum);
const char *reason(Verdict verdict);

} // namespace ModuleDatagram
