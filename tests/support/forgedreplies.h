#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// Reply datagrams as a module would send them, or somebody on the segment
// pretending to be one: "YV", 0x00, the uid, the echoed request PDU, the
// response PDU and the checksum. Device address 1 throughout.
namespace ForgedReplies {

QByteArray withChecksum(const QByteArray &bytes);
QByteArray reply(const QString &uid, const QByteArray &requestPdu, const QByteArray &responsePdu);
// A successful read of the block at `start`.
QByteArray readReply(const QString &uid, int start, const QVector<quint16> &values);
// A successful write of `values` at `start`.
QByteArray writeReply(const QString &uid, int start, const QVector<quint16> &values);
// Exception 4 to a read of `count` registers at `start`.
QByteArray readExceptionReply(const QString &uid, int start, int count);
// The device-information block of a module that announces `interfaceMask`;
// the uid in its registers is the datagram's.
QByteArray deviceInformationReply(const QString &uid, quint32 interfaceMask);
// 65,507 bytes, the most a UDP datagram carries, of write pairs of count
// 0xFFFF that overlap one another, with a checksum that fits.
QByteArray largestOverlappingWrites(const QString &uid);

// A uid no real module has, one for each index.
QString forgedUid(int index);
// Device-information replies of `count` modules nobody has heard of.
QList<QByteArray> burstOfNewModules(int count, quint32 interfaceMask);

// Sends the datagrams from a segment of the private network to `address`
// at the tool's reply port; true once every one has left.
bool sendFromSegment(const QList<QByteArray> &datagrams, const QString &address, int segment);

} // namespace ForgedReplies
