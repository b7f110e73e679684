/*
 * Opens a serial port and gathers what arrives in a buffer through the readyRead signal, so bytes
 * come in only while the event loop runs. Tests wait for a count, take bytes off the front and
 * write raw data back.
 */
#include "linepeer.h"

#include <QDeadlineTimer>
#include <QTest>

LinePeer::LinePeer(const QString &portName)
{
    port.setPortName(portName);
    if (port.open(QIODevice::ReadWrite)) {
        QObject::connect(&port, &QSerialPort::readyRead, &port, [this] { bytes += port.readAll(); });
    }
}

bool LinePeer::waitForBytes(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < n && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    return bytes.size() >= n;
}

QByteArray LinePeer::take(int n)
{
    const QByteArray head = bytes.left(n);
    bytes.remove(0, head.size());
    return head;
}

void LinePeer::write(const QByteArray &data)
{
    port.write(data);
    port.flush();
}

QByteArray LinePeer::withCrc(const QByteArray &body)
{
    // The Modbus CRC-16: start value 0xFFFF, reflected polynomial 0xA001, least significant bit
    // shifted out first.
    quint16 crc = 0xFFFF;
    for (char byte : body) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
        }
    }
    return body + QByteArray(1, static_cast<char>(crc & 0xFF)) + QByteArray(1, static_cast<char>(crc >> 8));
}
