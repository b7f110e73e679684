#pragma once

#include <QByteArray>

// Masks the registers that carry credentials inside frames on their way to a
// trace, a capture or the monitor. The MQTT text blocks hold the broker
// password (second half of the first text block) and the Aliyun device secret
// (first half of the second); which of the two a module uses depends on a
// type register written in another frame, so both halves are masked always
// (for the other type they hold the device name and the client id).
// Masked register values read 0x2A2A ("**"); a frame whose checksum was right
// gets the checksum of the masked bytes, so that nothing about the secret is
// left in it.
class TrafficSecrets
{
public:
    static constexpr int kPasswordFirst = 0xA400 + 60;
    static constexpr int kDeviceSecretFirst = 0xA500;
    static constexpr int kTextRegisters = 60;
    static constexpr char kMaskByte = '*';

    static bool isSecretRegister(int address);

    // A Modbus RTU frame: address, PDU, CRC (low byte first). A read answer
    // does not name its registers: requestStart is the start of the read it
    // answers (-1 unknown: its values are all masked).
    static QByteArray maskedRequestFrame(const QByteArray &frame);
    static QByteArray maskedAnswerFrame(const QByteArray &frame, int requestStart);
    // A request ("ZT") or reply ("YV") datagram of the UDP port.
    static QByteArray maskedDatagram(const QByteArray &datagram);

    // The Modbus RTU CRC, low byte first as it travels.
    static QByteArray rtuCrc(const QByteArray &bytes);
};
