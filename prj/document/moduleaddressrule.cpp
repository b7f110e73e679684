#include "moduleaddressrule.h"

namespace {

// A /31 or /32 (host bits 1 or none) has no network or broadcast address.
const quint32 kLargestHostMaskWithoutSubnetAddresses = 1;
const quint32 kLoopbackOctet = 127;
// The first octet's high four bits name the old classes D (multicast) and E (reserved).
const quint32 kClassBits = 0xF0;
const quint32 kMulticastClass = 0xE0;
const quint32 kReservedClass = 0xF0;

// The word in network order, first octet highest, so prefixes compare as numbers.
quint32 inNetworkOrder(quint32 word)
{
    return (word & 0xFF) << 24 | (word & 0xFF00) << 8 | (word >> 8 & 0xFF00) | word >> 24;
}

} // namespace

ModuleAddressRule::Fault ModuleAddressRule::maskFault(quint32 mask)
{
    const quint32 inverted = ~inNetworkOrder(mask);
    if ((inverted & (inverted + 1)) != 0) {
        return Fault::MaskWithHoles;
    }
    return mask == 0 ? Fault::MaskWithoutNetwork : Fault::None;
}

ModuleAddressRule::Fault ModuleAddressRule::addressFault(quint32 address)
{
    const quint32 host = inNetworkOrder(address);
    const quint32 firstOctet = host >> 24;
    if (host == 0) {
        return Fault::Unspecified;
    }
    if (host == 0xFFFFFFFFu) {
        return Fault::LimitedBroadcast;
    }
    if (firstOctet == kLoopbackOctet) {
        return Fault::Loopback;
    }
    if ((firstOctet & kClassBits) == kMulticastClass) {
        return Fault::Multicast;
    }
    if ((firstOctet & kClassBits) == kReservedClass) {
        return Fault::Reserved;
    }
    return Fault::None;
}

ModuleAddressRule::Fault ModuleAddressRule::addressFault(quint32 address, quint32 mask)
{
    const Fault own = addressFault(address);
    if (own != Fault::None || maskFault(mask) != Fault::None) {
        return own;
    }
    const quint32 hostMask = ~inNetworkOrder(mask);
    if (hostMask <= kLargestHostMaskWithoutSubnetAddresses) {
        return Fault::None;
    }
    const quint32 hostPart = inNetworkOrder(address) & hostMask;
    if (hostPart == 0) {
        return Fault::SubnetNetwork;
    }
    return hostPart == hostMask ? Fault::SubnetBroadcast : Fault::None;
}
