/*
 * Searches the interface list for an IPv6 address that is usable beyond the link. The order of the
 * list decides between several candidates, since the search ends at the first match.
 */
#include "Cmn/SNMPSDK2/Inner/GlobalIPv6Address.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

bool GetGlobalIPv6Address(const std::vector<NetSDK::SNetInterface>& interfaces, unsigned int interfaceIndex,
                          NetSDK::SIPAddress& out) {
    for (const NetSDK::SNetInterface& entry : interfaces) {
        if (entry.address.family() != NetSDK::SNet::IPv6 || entry.interfaceIndex != interfaceIndex ||
            entry.address.isLinkLocal())
            continue;
        out = entry.address;
        return true;
    }
    return false;
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
