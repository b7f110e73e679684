/*
 * Builds and measures RTU frames: build wraps a PDU in address and checksum, and
 * expectedRequestSize tells a reader of a byte stream where a request ends.
 */
#include "rtuframe.h"

#include "modbusfunction.h"

namespace RtuFrame {

quint16 crc(const QByteArray &bytes)
{
    quint16 value = 0xFFFF;
    for (char c : bytes) {
        value ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            value =
                (value & 1) ? static_cast<quint16>((value >> 1) ^ 0xA001) : static_cast<quint16>(value >> 1);
        }
    }
    return value;
}

QByteArray build(int address, const QByteArray &pdu)
{
    QByteArray frame;
    frame.reserve(pdu.size() + 3);
    frame.append(static_cast<char>(address));
    frame.append(pdu);
    // The checksum covers the address too: address 1 with PDU 03 00 00 00 01 gives 0x0A84, sent as
    // 84 0A.
    const quint16 sum = crc(frame);
    frame.append(static_cast<char>(sum & 0xFF));
    frame.append(static_cast<char>(sum >> 8));
    return frame;
}

int expectedRequestSize(const QByteArray &buffer)
{
    if (buffer.size() < 2) {
        return 0;
    }
    switch (static_cast<quint8>(buffer.at(1))) {
    case ModbusFunction::ReadHoldingRegisters:
    case ModbusFunction::WriteSingleRegister:
        return 8; // address, function, 4 bytes, CRC
    case ModbusFunction::WriteMultipleRegisters:
        if (buffer.size() < 7) {
            return 0;
        }
        // Seven bytes come before the data and two CRC bytes after it, so two registers give 9 + 4
        // = 13.
        return 9 + static_cast<quint8>(buffer.at(6));
    default:
        return -1;
    }
}

} // namespace RtuFrame
