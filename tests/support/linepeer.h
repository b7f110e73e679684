#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

// The far end of a pseudo-terminal pair, read and written raw by the test:
// what arrives here is exactly what the tool put on the line.
class LinePeer
{
public:
    explicit LinePeer(const QString &portName);

    bool isOpen() const { return port.isOpen(); }
    // Waits (with the event loop running) until at least n bytes arrived.
    bool waitForBytes(int n, int timeoutMs = 5000);
    QByteArray received() const { return bytes; }
    // Takes the first n bytes received (fewer when not there).
    QByteArray take(int n);
    void write(const QByteArray &data);

    // An RTU frame: body (address, function, data) and its CRC, low byte first.
    static QByteArray withCrc(const QByteArray &body);

private:
    QSerialPort port;
    QByteArray bytes;
};
