#pragma once

// How long bytes take on a serial line at a rate and character format, and
// how long a master waits for an answer that may not come.
class SerialLineTiming
{
public:
    // Characters of margin on top of an exchange's wire time: the module's
    // own turnaround, in line time, so the wait scales with the rate.
    static constexpr int kMarginCharacters = 10;
    // On top of that, what no rate shortens: a USB serial adapter holds
    // received bytes up to 16 ms before it hands them on, and the system
    // schedules the reader a few milliseconds late.
    static constexpr int kLatencyAllowanceMs = 20;

    // One start bit, eight data bits, the parity bit if any, the stop bits.
    SerialLineTiming(int baud, bool parityBit, int stopBits);

    double characterMs() const;
    double wireMs(int bytes) const;
    // The silence that ends an RTU frame: 3.5 characters, fixed at 1.75 ms
    // above 19200 bit/s, as the Modbus serial line rules have it.
    double interFrameGapMs() const;
    // Request out, the gap, answer back: the least time an exchange takes.
    double exchangeMs(int requestBytes, int answerBytes) const;
    // How long to wait for the answer once the request is handed to the port:
    // both frames' wire time, the margin and the latency allowance.
    int answerWaitMs(int requestBytes, int answerBytes) const;

private:
    int baud;
    int bitsPerCharacter;
};
