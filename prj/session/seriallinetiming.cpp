/*
 * Derives all its times from the length of one character on the line, in milliseconds.
 */
#include "seriallinetiming.h"

#include <cmath>

namespace {
const int kStartAndDataBits = 9;
const int kFixedGapAboveBaud = 19200;
const double kFixedGapMs = 1.75;
const double kGapCharacters = 3.5;
} // namespace

// A rate of 0 or less becomes 1, so characterMs() never divides by zero. With parity and one stop
// bit a character has 9 + 1 + 1 = 11 bits.
SerialLineTiming::SerialLineTiming(int baud, bool parityBit, int stopBits)
    : baud(baud > 0 ? baud : 1), bitsPerCharacter(kStartAndDataBits + (parityBit ? 1 : 0) + stopBits)
{
}

double SerialLineTiming::characterMs() const
{
    return 1000.0 * bitsPerCharacter / baud;
}

double SerialLineTiming::wireMs(int bytes) const
{
    return bytes * characterMs();
}

double SerialLineTiming::interFrameGapMs() const
{
    return baud > kFixedGapAboveBaud ? kFixedGapMs : kGapCharacters * characterMs();
}

double SerialLineTiming::exchangeMs(int requestBytes, int answerBytes) const
{
    return wireMs(requestBytes) + interFrameGapMs() + wireMs(answerBytes);
}

int SerialLineTiming::answerWaitMs(int requestBytes, int answerBytes) const
{
    // At 9600 baud with 10-bit characters, 8 bytes out and 7 back take 15.63 + 3.65 ms, and the
    // margin adds 10.42: 29.69, rounded up to 30, plus 20 gives 50.
    const double lineMs = exchangeMs(requestBytes, answerBytes) + kMarginCharacters * characterMs();
    return static_cast<int>(std::ceil(lineMs)) + kLatencyAllowanceMs;
}
