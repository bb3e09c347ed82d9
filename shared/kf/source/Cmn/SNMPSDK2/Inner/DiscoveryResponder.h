#pragma once

#include <vector>

#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/NetSDK/SNetInterface.h"
#include "Cmn/SNMPSDK2/SSNMPHost.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// The host record of a reply from `sender` taken by a session bound to `local`.
SSNMPHost MakeDiscoveredHost(const NetSDK::SEndpoint& sender, const NetSDK::SIPAddress& local);

// Whether a reply to a broadcast or multicast from `sender` came from the link of the session bound
// to `local` (the unspecified address: any listed interface): IPv6 link-local senders on an interface
// with their zone, every other sender inside a subnet of that interface. Anyone on a link can answer
// a broadcast; a sender outside our subnets is no neighbour to send the community to.
bool IsSenderOnLink(const NetSDK::SIPAddress& sender, const NetSDK::SIPAddress& local,
                    const std::vector<NetSDK::SNetInterface>& interfaces);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
