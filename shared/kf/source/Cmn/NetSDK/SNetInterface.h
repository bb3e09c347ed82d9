#pragma once

#include <cstdint>
#include <vector>

#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/NetSDK/SNetRes.h"

namespace KestrinFramework {
namespace NetSDK {

// One address of a local interface that is up. IPv6 entries carry the interface index (and the
// address the scope the system reports with it); IPv4 entries carry index 0.
struct SNetInterface {
    SIPAddress address;
    SIPAddress netmask;
    uint32_t interfaceIndex = 0;

    // Every IPv4 entry, then every IPv6 entry, in the system's order. UNKNOWN, with `out` empty, when
    // the system cannot list them; no interface at all is a success.
    static SNetRes::E GetLocalInterfaces(std::vector<SNetInterface>& out);
    // IPv6 entries for SNet::IPv6, IPv4 entries for any other value.
    static SNetRes::E GetLocalInterfaces(SNet::Family family, std::vector<SNetInterface>& out);
};

}  // namespace NetSDK
}  // namespace KestrinFramework
