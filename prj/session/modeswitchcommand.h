#pragma once

#include <QByteArray>

// The command that tells the module at an address to leave its ASCII
// protocol for Modbus RTU, and the line it goes out on. No answer comes back,
// so a sender waits for the command's time on the line instead.
class ModeSwitchCommand
{
public:
    // The 28 command bytes with the address in characters 1 and 2.
    static QByteArray bytes(int address);
    // The line rate actually used: rates outside the standard list fall back to 9600.
    static qint32 lineBaud(int baud);
    // How long the command needs on the line, from the baud as given.
    static int lineTimeMs(int baud);
};
