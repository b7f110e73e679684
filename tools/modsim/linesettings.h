#pragma once

#include <QtGlobal>

// The serial line a module's UART block reports. Over UDP it is only content.
struct LineSettings
{
    int baud = 9600;
    int parity = 0;   // 0 none, 1 odd, 2 even, as the UART block carries it
    int stopBits = 1; // the count, 1 or 2
    int address = 1;
    int protocol = 0; // 0 the ASCII protocol, 1 Modbus RTU
};
