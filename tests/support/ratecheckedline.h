#pragma once

#include "testsupport.h"

#include <QSerialPort>
#include <QString>

// A serial line between the tool and one module that carries bytes only
// while the tool's end is set to the module's rate, as a real line garbles
// them otherwise (a pseudo-terminal alone carries bytes at any rate). Two
// socat pairs with the bytes relayed in between; the tool's rate is read
// from its end of the line as each chunk passes. Parity cannot be told this
// way: the kernel clears it on every pseudo-terminal.
class RateCheckedLine
{
public:
    explicit RateCheckedLine(int baud);
    ~RateCheckedLine();
    RateCheckedLine(const RateCheckedLine &) = delete;
    RateCheckedLine &operator=(const RateCheckedLine &) = delete;

    bool isReady() const;
    QString toolEnd() const { return toolSide.first(); }
    QString moduleEnd() const { return moduleSide.second(); }

private:
    bool toolMatches() const;
    void relay(QSerialPort &from, QSerialPort &to);

    int baud;
    TestSupport::PtyPair toolSide;
    TestSupport::PtyPair moduleSide;
    QSerialPort toolFar;
    QSerialPort moduleNear;
    // Open on the tool's end only to read its settings: never read from.
    int probe = -1;
};
