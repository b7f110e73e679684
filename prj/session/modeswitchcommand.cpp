#include "modeswitchcommand.h"

namespace {
const char kCommandTemplate[] = "$01CM_ZTASCII_TO_MODBUSRTU\r\n";
const int kCommandLength = 28;
const int kFallbackBaud = 9600;
// 28 characters of 11 bits each: 308000 / baud milliseconds on the line.
const double kCommandBitsTimesMs = 308000.0;
const int kSettleMs = 20;
const int kStandardBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

QByteArray ModeSwitchCommand::bytes(int address)
{
    const int lowByte = address & 0xFF;
    QByteArray command(kCommandTemplate, kCommandLength);
    command[1] = static_cast<char>('0' + (lowByte >> 4));
    command[2] = static_cast<char>('0' + (lowByte & 0x0F));
    return command;
}

qint32 ModeSwitchCommand::lineBaud(int baud)
{
    for (int standard : kStandardBauds) {
        if (baud == standard) {
            return baud;
        }
    }
    return kFallbackBaud;
}

// A rate of zero or below would make the wait infinite or negative; such a
// rate runs the line at the fallback rate, so the wait is sized for that.
int ModeSwitchCommand::lineTimeMs(int baud)
{
    const double rate = baud > 0 ? baud : kFallbackBaud;
    return static_cast<int>(kCommandBitsTimesMs / rate + kSettleMs);
}
