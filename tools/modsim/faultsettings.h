#pragma once

// Misbehaviour switched on from the command line, so the tool's error paths
// meet a real peer that gets things wrong on purpose.
struct FaultSettings
{
    bool silent = false;     // accept nothing, answer nothing
    int delayMs = 0;         // answer this much later
    int busyMs = 0;          // UDP: each module takes one request at a time, this long each
    int exceptionBlock = -1; // RegisterStore::BlockIndex answered with an exception, -1 none
    int exceptionCode = 4;   // server device failure
    bool wrongCheck = false; // wrong CRC (serial) or wrong checksum (UDP) on every reply
    double dropShare = 0.0;  // share of requests ignored, 0..1
    int garbageBytes = 0;    // bytes of noise sent before each reply
    bool pace = false;       // serial: hold each reply for the exchange's wire time
    int turnaroundMs = 2;    // serial, with pace: the module's own reaction time
    int udpBurst = 50;       // UDP: replies sent per millisecond, 0 = all at once
    // Writes that are acknowledged but not kept as sent: the block keeps its
    // old values, or stores every register after register 0 one higher.
    int unwrittenBlock = -1; // RegisterStore::BlockIndex, -1 none
    int alteredBlock = -1;

    // Faults that the toolkit's RTU slave cannot produce: they need our own framing.
    bool needsRawSerial() const { return delayMs > 0 || wrongCheck || garbageBytes > 0 || pace; }
};
