/*
 * Gives the port interface a base that refuses each read and write with -1 until a derived port
 * overrides it, and holds the byte-level helpers for building datagrams. These turn a uid text
 * into 12 bytes, lay out read and write requests with big-endian numbers, and compute the checksum
 * over a finished run of bytes. The helpers keep no state between calls.
 */
#include "virmodbusport.h"

#include "llog.h"

namespace {
const char kLogLabel[] = "virmodbusport";
const int kUidTextLength = 24;
const int kUidByteCount = 12;

int hexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

void appendBigEndian16(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}
} // namespace

VirModbusPort::VirModbusPort(QObject *parent) : QObject(parent) {}

VirModbusPort::~VirModbusPort() = default;

void VirModbusPort::closePort() {}

int VirModbusPort::writeHoldingReg(int, ushort, QVector<quint16>, QString)
{
    return -1;
}

int VirModbusPort::writeHoldingReg(uchar, int, ushort, QVector<quint16>, QString)
{
    return -1;
}

int VirModbusPort::readHoldingReg(int, ushort, QString)
{
    return -1;
}

int VirModbusPort::readHoldingReg(uchar, int, ushort, QString)
{
    return -1;
}

QByteArray mcuUidToBytes(QString mcuUid, bool *ok)
{
    bool valid = true;
    if (mcuUid.length() != kUidTextLength) {
        LOG_WARN(kLogLabel) << "ERR mcuUid" << mcuUid;
        // The loop below indexes up to character 23, so a text of the wrong length is replaced by
        // one of 24 digits. The result is still reported as invalid.
        mcuUid = QStringLiteral("000000000000000000000001");
        valid = false;
    }
    QByteArray bytes(kUidByteCount, '\0');
    for (int k = 0; k < kUidByteCount; ++k) {
        const int high = hexDigitValue(mcuUid.at(2 * k));
        const int low = hexDigitValue(mcuUid.at(2 * k + 1));
        // A bad digit leaves its byte at zero and the loop goes on, so the array keeps its 12
        // bytes.
        if (high < 0 || low < 0) {
            valid = false;
            continue;
        }
        bytes[k] = static_cast<char>(high * 16 + low);
    }
    if (ok) {
        *ok = valid;
    }
    return bytes;
}

QByteArray getMbOriCommDataReadHoldingReg(int startAddress, ushort cnt, uchar devId)
{
    QByteArray pdu;
    pdu.reserve(6);
    pdu.append(static_cast<char>(devId));
    pdu.append(static_cast<char>(FcReadHolding));
    appendBigEndian16(pdu, static_cast<quint16>(startAddress));
    appendBigEndian16(pdu, cnt);
    return pdu;
}

QByteArray getMbOriCommDataWriteHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, uchar devId)
{
    QByteArray pdu;
    // Seven bytes come before the values: device, function, two of address, two of count and one
    // byte count. Two registers make 7 + 4 = 11.
    pdu.reserve(7 + 2 * cnt);
    pdu.append(static_cast<char>(devId));
    pdu.append(static_cast<char>(FcWriteMultiple));
    appendBigEndian16(pdu, static_cast<quint16>(startAddress));
    appendBigEndian16(pdu, cnt);
    pdu.append(static_cast<char>((2 * cnt) & 0xFF));
    const bool countMatches = data.size() == cnt;
    if (!countMatches) {
        LOG_WARN(kLogLabel) << "getMbOriCommDataWriteHoldingReg err para";
    }
    for (int k = 0; k < cnt; ++k) {
        // The caller must pass exactly cnt values. Otherwise each register is sent as zero, which
        // keeps the length in step with the count already written.
        appendBigEndian16(pdu, countMatches ? data.at(k) : 0);
    }
    return pdu;
}

// Both seeds include the length, and mix folds in each running sum, so byte order matters. For the
// single byte 0x01, sum goes from 0x5A34 to 0x5A35, mix from 0x5A32 to 0x0007, and the result is
// 0x5A3C.
int calcCheckSum(const uchar *bytes, int len)
{
    const quint32 length = static_cast<quint32>(len);
    quint32 sum = length + 0x5A33;
    quint32 mix = length ^ 0x5A33;
    for (int k = 0; k < len; ++k) {
        sum += bytes[k];
        mix ^= sum;
    }
    return static_cast<int>(sum + mix);
}

int calcCheckSum(const QByteArray &bytes, int len)
{
    // Never sum past the array, whatever length the caller names.
    const int usable = qBound(0, len, bytes.size());
    return calcCheckSum(reinterpret_cast<const uchar *>(bytes.constData()), usable);
}
