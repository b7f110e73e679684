#pragma once

#include "prj/document/transport.h"

#include <QString>

// Why a request to a module came to nothing, and for which block.
struct ExchangeFailure
{
    enum class Reason {
        NoAnswer,       // nothing came back in time, however often it was sent
        Refused,        // the port did not take the request (closed, or a uid it cannot address)
        Failed,         // the exchange ended with the transport's error number
        WrongSignature, // the device-information block does not carry "YV"
    };

    QString block; // "uart", "mqtt", "device information", "commit", "restart"
    Reason reason = Reason::NoAnswer;
    int err = 0; // for Failed
    Transport transport = Transport::Ethernet;
    int timeoutMs = 0;
    int attempts = 0;

    // The English form history rows keep and the command line shows:
    // "uart: no answer within 1500 ms (3 attempts)". The window words the
    // fact in its own language.
    QString text() const;
};
