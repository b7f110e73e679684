#pragma once

#include <QByteArray>

// Modbus RTU framing as the module sees it: address, PDU, CRC-16 low byte first.
namespace RtuFrame {

quint16 crc(const QByteArray &bytes);
QByteArray build(int address, const QByteArray &pdu);

// Size of a whole request frame judged from its first bytes: 0 when more bytes
// are needed to tell, -1 when the function code is not one we can size.
int expectedRequestSize(const QByteArray &buffer);

} // namespace RtuFrame
