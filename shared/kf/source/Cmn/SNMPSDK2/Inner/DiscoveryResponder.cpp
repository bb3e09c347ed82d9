/*
 * Decides whether the sender of a discovery reply is a neighbour, and builds the host record for a
 * reply. The check picks the listed interfaces that belong to the session's local address, then
 * compares zones for IPv6 link-local senders and subnets for the rest. It works only on its
 * arguments and keeps no state.
 */
#include "Cmn/SNMPSDK2/Inner/DiscoveryResponder.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

namespace {

bool SameSubnet(const NetSDK::SIPAddress& a, const NetSDK::SIPAddress& b, const NetSDK::SIPAddress& mask) {
    if (a.family() != b.family() || mask.family() != a.family()) return false;
    const unsigned char* x = static_cast<const unsigned char*>(a.raw());
    const unsigned char* y = static_cast<const unsigned char*>(b.raw());
    const unsigned char* m = static_cast<const unsigned char*>(mask.raw());
    // Only masked bits count: under a mask byte of 240, bytes 20 and 30 both give 16 and match,
    // while 35 gives 32 and does not.
    for (uint32_t i = 0; i < a.rawLength(); ++i)
        if ((x[i] & m[i]) != (y[i] & m[i])) return false;
    return true;
}

// The listed entry is the interface a session bound to `local` receives on.
bool IsInterfaceOf(const NetSDK::SNetInterface& entry, const NetSDK::SIPAddress& local) {
    if (entry.address.family() != local.family()) return false;
    if (local.isUnspecified()) return true;
    if (local.family() == NetSDK::SNet::IPv6) return entry.interfaceIndex == local.scopeId();
    return entry.address == local;
}

}  // namespace

SSNMPHost MakeDiscoveredHost(const NetSDK::SEndpoint& sender, const NetSDK::SIPAddress& local) {
    SSNMPHost host;
    host.m_remote_endpoint = sender;
    // Port 0 in the sender's family stands in unless the sender is IPv6 link-local.
    host.m_link_local_endpoint = NetSDK::SEndpoint(0, sender.family());
    const NetSDK::SIPAddress address = sender.address();
    if (address.family() == NetSDK::SNet::IPv6 && address.isLinkLocal()) host.m_link_local_endpoint = sender;
    host.m_local_address = local;
    return host;
}

bool IsSenderOnLink(const NetSDK::SIPAddress& sender, const NetSDK::SIPAddress& local,
                    const std::vector<NetSDK::SNetInterface>& interfaces) {
    const bool linkLocal = sender.family() == NetSDK::SNet::IPv6 && sender.isLinkLocal();
    // Zone 0 names no interface, so such a sender cannot be tied to a link.
    if (linkLocal && sender.scopeId() == 0) return false;
    for (const NetSDK::SNetInterface& entry : interfaces) {
        if (!IsInterfaceOf(entry, local)) continue;
        // The link-local prefix is the same on every interface, so only the zone can tell links
        // apart.
        if (linkLocal) {
            if (entry.interfaceIndex == sender.scopeId()) return true;
            continue;
        }
        if (SameSubnet(sender, entry.address, entry.netmask)) return true;
    }
    return false;
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
