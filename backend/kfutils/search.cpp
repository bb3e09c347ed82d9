/*
 * Gathers scanners from USB and from the network as device records for the caller's list. Each
 * search fills a local list first, sorts it by model and then splices it onto the end of the
 * caller's list, so entries already there keep their place. The network search makes one pass per
 * protocol, each limited in time by a callback, and both passes use the SNMP community read once
 * at construction.
 */
#include "backend/kfutils/search.h"

#include <vector>

#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "Cmn/DiscoverySDK/SUSBDiscovery.h"
#include "Cmn/DiscoverySDK/SWhatDiscover.h"
#include "Cmn/SNMPSDK2/SSNMPDefaults.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"

using KestrinFramework::Common::Net::SNetDeviceInfo;
using KestrinFramework::Common::USB::SUSBDeviceInfo;
using KestrinFramework::DiscoverySDK::SNetDiscovery;
using KestrinFramework::DiscoverySDK::SUSBDiscovery;

#define SEARCH_LOG(level, ...) VREX_LOG("kfutils/search", level, __VA_ARGS__)

namespace TRDCommon {

// True lets the pass go on and false ends it. Time counts for kind 0 alone: at 1000 ms elapsed the
// pass still continues, at 1001 ms it ends.
bool DiscoveryCallback::execute(const Parameters& p) {
    if (p.kind != 0) return true;
    return p.elapsed <= kPassBudgetMs;
}

Search::Search() {
    char community[33] = {0};
    // Any result but 1 leaves m_community empty, whatever was written to the buffer.
    if (get_snmp_community(community) == 1) {
        m_community = community;
        // The community is a password of sorts: only that one is set goes to the log.
        SEARCH_LOG(0, "a community from the CUPS SNMP configuration is in use");
    }
}

void Search::find_UsbDevice_list(std::list<DeviceInfo>& out) const {
    SUSBDiscovery discovery(KestrinFramework::DiscoverySDK::DiscoverAll);
    std::vector<SUSBDeviceInfo> devices;
    discovery.getDevices(devices);
    std::list<DeviceInfo> found;
    for (const SUSBDeviceInfo& usb : devices) {
        SEARCH_LOG(1, "Find USB device <%x:%x>", static_cast<unsigned>(usb.getVendorId()),
                   static_cast<unsigned>(usb.getProductId()));
        found.emplace_back(usb);
    }
    found.sort(compareDeviceInfo);  // std::list::sort is stable
    out.splice(out.end(), found);
}

void Search::find_NetDevice_list(std::list<DeviceInfo>& out) const {
    std::list<DeviceInfo> found;
    find_NetDevice_list_byType(found, SNetDiscovery::ProtocolIPv4);
    find_NetDevice_list_byType(found, SNetDiscovery::ProtocolIPv6);
    // One sort over both passes: among equal models the IPv4 records stay ahead of the IPv6 ones.
    // A device found by both passes is listed twice.
    found.sort(compareDeviceInfo);
    out.splice(out.end(), found);
}

void Search::find_NetDevice_list_byType(std::list<DeviceInfo>& out, SNetDiscovery::Protocol protocol) const {
    const char* name = protocol == SNetDiscovery::ProtocolIPv6 ? "IPv6" : "IPv4";
    SEARCH_LOG(1, "network search over %s: start", name);
    // Declared before the discovery object that is given its address, so it is destroyed after it.
    DiscoveryCallback callback;
    SNetDiscovery discovery(
        KestrinFramework::DiscoverySDK::DiscoverAnyDevice | KestrinFramework::DiscoverySDK::DiscoverScanner,
        KestrinFramework::SNMPSDK2::kDefaultCommunity, protocol);
    discovery.setCancelCallback(&callback, DiscoveryCallback::kIntervalMs);
    discovery.setLocalPort(kLocalPort);
    // Overrides the default community passed to the constructor above.
    if (!m_community.isEmpty()) discovery.setCommunity(m_community);
    std::vector<SNetDeviceInfo> devices;
    discovery.getDevices(devices, true, kFillMask);
    for (const SNetDeviceInfo& net : devices) out.emplace_back(net);
    SEARCH_LOG(1, "network search over %s: %d devices", name, static_cast<int>(devices.size()));
}

}  // namespace TRDCommon
