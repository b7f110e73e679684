#pragma once

#include <QString>
#include <QtGlobal>

// Why a link to a module did not open: a fact each face words in its own
// language.
struct LinkFailure
{
    enum class Reason {
        SerialNotOpened,    // portName; systemReason, the port's own error text, may be empty
        UdpPortHeld,        // udpPort
        NoBroadcastAddress, // no interface with an IPv4 broadcast address is up
    };

    Reason reason = Reason::SerialNotOpened;
    QString portName;
    QString systemReason;
    quint16 udpPort = 0;
};
