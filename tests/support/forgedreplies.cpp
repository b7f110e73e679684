/*
 * Builds reply datagrams byte by byte and has them sent by a helper program. The reply makers
 * prepare a request PDU and a response PDU, reply() puts them behind the uid header with their
 * lengths, and withChecksum() closes the datagram, so it has to come last. sendFromSegment() hands
 * finished datagrams over in a file of hex lines.
 */
#include "forgedreplies.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryFile>

namespace ForgedReplies {

namespace {
// 65535 less 20 bytes of IPv4 header and 8 of UDP header.
const int kLargestDatagram = 65507;
const char kDevice = 1;

void appendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

// A read request and the response to a write share this form: pdu(0x03, 0xA000, 35) gives 01 03 A0
// 00 00 23.
QByteArray pdu(char function, int start, int count)
{
    QByteArray bytes;
    bytes.append(kDevice);
    bytes.append(function);
    appendWord(bytes, static_cast<quint16>(start));
    appendWord(bytes, static_cast<quint16>(count));
    return bytes;
}

QByteArray header(const QString &uid)
{
    // The length 3 keeps the zero byte, which would otherwise end the text. With a 24-digit uid
    // the header is 15 bytes.
    return QByteArray("YV\0", 3) + QByteArray::fromHex(uid.toLatin1());
}
} // namespace

QByteArray withChecksum(const QByteArray &bytes)
{
    const int checksum = calcCheckSum(bytes, bytes.size());
    QByteArray datagram = bytes;
    datagram.append(static_cast<char>((checksum >> 8) & 0xFF));
    datagram.append(static_cast<char>(checksum & 0xFF));
    return datagram;
}

QByteArray reply(const QString &uid, const QByteArray &requestPdu, const QByteArray &responsePdu)
{
    QByteArray bytes = header(uid);
    // Each length is a single byte, so a PDU may have 255 bytes at most; a read response, with
    // three bytes before its values, has room for 126 registers.
    bytes.append(static_cast<char>(requestPdu.size()));
    bytes.append(requestPdu);
    bytes.append(static_cast<char>(responsePdu.size()));
    bytes.append(responsePdu);
    return withChecksum(bytes);
}

QByteArray readReply(const QString &uid, int start, const QVector<quint16> &values)
{
    QByteArray response;
    response.append(kDevice);
    response.append(char(0x03));
    response.append(static_cast<char>(2 * values.size()));
    for (quint16 value : values) {
        appendWord(response, value);
    }
    return reply(uid, pdu(0x03, start, values.size()), response);
}

QByteArray writeReply(const QString &uid, int start, const QVector<quint16> &values)
{
    const QByteArray request =
        getMbOriCommDataWriteHoldingReg(start, static_cast<ushort>(values.size()), values, kDevice);
    return reply(uid, request, pdu(0x10, start, values.size()));
}

QByteArray readExceptionReply(const QString &uid, int start, int count)
{
    return reply(uid, pdu(0x03, start, count), QByteArray::fromHex("018304"));
}

QByteArray deviceInformationReply(const QString &uid, quint32 interfaceMask)
{
    // Indexes count from register 0xA000. The mask goes in high word first, so 0x00010002 puts 1
    // in values[16] and 2 in values[17].
    QVector<quint16> values(35, 0);
    values[1] = 0x5956; // "YV"
    values[2] = 0x5A54; // "ZT"
    values[10] = 1;
    values[16] = static_cast<quint16>(interfaceMask >> 16);
    values[17] = static_cast<quint16>(interfaceMask & 0xFFFF);
    const QByteArray uidBytes = QByteArray::fromHex(uid.toLatin1());
    // The uid must have its full 24 digits, as twelve bytes are read. The bytes F0 01 make 0xF001;
    // the uchar casts keep the sign of F0 out of the word.
    for (int k = 0; k < 6; ++k) {
        values[26 + k] = static_cast<quint16>(static_cast<uchar>(uidBytes.at(2 * k)) << 8 |
                                              static_cast<uchar>(uidBytes.at(2 * k + 1)));
    }
    return readReply(uid, 0xA000, values);
}

// Each pair is eight bytes: L1 = 6 puts the response length on the request's
// byte count (0, so the next pair follows at once), and the byte count never
// equals twice 0xFFFF.
QByteArray largestOverlappingWrites(const QString &uid)
{
    QByteArray bytes = header(uid);
    const QByteArray pair = QByteArray::fromHex("060110a200ffff00");
    while (bytes.size() + pair.size() + 2 <= kLargestDatagram) {
        bytes.append(pair);
    }
    // The loop leaves two bytes free for the checksum. After a 15-byte header 8186 pairs fit,
    // which makes 65503 bytes, and two zeros fill up to 65505.
    bytes.append(QByteArray(kLargestDatagram - 2 - bytes.size(), '\0'));
    return withChecksum(bytes);
}

QString forgedUid(int index)
{
    // The index is padded to 22 hex digits, so 10 gives "f0", 21 zeros and "a".
    return QStringLiteral("f0%1").arg(index, 22, 16, QLatin1Char('0'));
}

QList<QByteArray> burstOfNewModules(int count, quint32 interfaceMask)
{
    QList<QByteArray> datagrams;
    for (int k = 0; k < count; ++k) {
        datagrams << deviceInformationReply(forgedUid(k), interfaceMask);
    }
    return datagrams;
}

bool sendFromSegment(const QList<QByteArray> &datagrams, const QString &address, int segment)
{
    QTemporaryFile file;
    if (!file.open()) {
        return false;
    }
    for (const QByteArray &datagram : datagrams) {
        file.write(datagram.toHex() + '\n');
    }
    // The sender opens the file by name, so the lines must be on disk before it starts. The file
    // goes when this function returns, which is why the wait happens here.
    file.flush();
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    TestSupport::startOnSegment(
        sender, TestSupport::builtProgram(QStringLiteral("datagramsender")),
        {address, QString::number(ModbusPortForUdpBroadcast::kLocalPort), file.fileName()}, segment);
    return sender.waitForFinished(60000) && sender.exitStatus() == QProcess::NormalExit &&
           sender.exitCode() == 0;
}

} // namespace ForgedReplies
