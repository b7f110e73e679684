#pragma once

#include <QString>
#include <QtGlobal>

// The static IPv4 settings a module can be given. An address that no host
// may have, or the network or broadcast address of the module's own
// subnet, leaves the module unreachable once it restarts; a mask must be
// ones followed by zeros. Words as the register map holds them: the first
// dotted octet in the lowest byte.
//
// Masks of 31 and 32 bits have no network or broadcast address (a /31 is a
// point-to-point link whose two addresses are both hosts, a /32 is the host
// alone), so every address passes them. A mask of 0 bits is refused: the
// module would take every address for a neighbour and never use its gateway.
class ModuleAddressRule
{
public:
    enum class Fault {
        None,
        Unspecified,        // 0.0.0.0
        LimitedBroadcast,   // 255.255.255.255
        Loopback,           // 127.0.0.0/8
        Multicast,          // 224.0.0.0/4
        Reserved,           // 240.0.0.0/4
        SubnetNetwork,      // the subnet's own address: host bits all zero
        SubnetBroadcast,    // host bits all one
        MaskWithHoles,      // ones after a zero
        MaskWithoutNetwork, // 0.0.0.0
    };

    static Fault maskFault(quint32 mask);
    // What rules the address out whatever the mask.
    static Fault addressFault(quint32 address);
    // The same, then its place in the subnet the mask makes (only a mask
    // without a fault of its own says anything about that).
    static Fault addressFault(quint32 address, quint32 mask);
};
