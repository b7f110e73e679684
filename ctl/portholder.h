#pragma once

#include <QString>

// Which program holds a port, as far as this user may see: named so that
// whoever meets a held port knows what to close.
struct PortHolder
{
    QString program; // empty when it cannot be told
    qint64 pid = 0;

    // A local UDP port, from the kernel's socket tables (Linux: /proc).
    static PortHolder ofUdpPort(quint16 port);
    // A serial port, from the lock file the serial port code leaves beside
    // an open port (its first lines: the pid, the program).
    static PortHolder ofSerialPort(const QString &portName);
};
