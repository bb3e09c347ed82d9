/*
 * Lists the addresses of the local interfaces through the system's getifaddrs. Both public
 * overloads turn their choice of family into an AF_ constant and share one worker, which filters
 * the system's list, converts address and netmask, and sorts the entries into an IPv4 and an IPv6
 * list before joining the two.
 */
#include "Cmn/NetSDK/SNetInterface.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <memory>

#include "Cmn/NetSDK/SEndpoint.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {

bool ToAddress(const sockaddr* raw, uint32_t length, SIPAddress& out) {
    SEndpoint endpoint;
    if (!SEndpoint::FromRaw(raw, length, endpoint)) return false;
    out = endpoint.address();
    return true;
}

SNetRes::E GetLocalInterfacesImpl(int family, std::vector<SNetInterface>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return SNetRes::UNKNOWN;
    // Frees the system's list on every return; the entries point into it, so it must live until
    // the loop ends.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> holder(list, freeifaddrs);
    std::vector<SNetInterface> v4, v6;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address is listed with a null ifa_addr, so this test must come
        // before sa_family is read.
        if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        const int entryFamily = entry->ifa_addr->sa_family;
        if (entryFamily != AF_INET && entryFamily != AF_INET6) continue;
        if (family != AF_UNSPEC && family != entryFamily) continue;
        // The list gives no address lengths, so the size follows from the family.
        const uint32_t length = entryFamily == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        SNetInterface found;
        if (!ToAddress(entry->ifa_addr, length, found.address) ||
            !ToAddress(entry->ifa_netmask, length, found.netmask))
            continue;
        if (entryFamily == AF_INET) {
            v4.push_back(found);
        } else {
            // if_nametoindex answers 0 when the name is no longer known.
            found.interfaceIndex = if_nametoindex(entry->ifa_name);
            v6.push_back(found);
        }
    }
    out = v4;
    out.insert(out.end(), v6.begin(), v6.end());
    return SNetRes::SUCCESS;
}

}  // namespace

SNetRes::E SNetInterface::GetLocalInterfaces(std::vector<SNetInterface>& out) {
    return GetLocalInterfacesImpl(AF_UNSPEC, out);
}

SNetRes::E SNetInterface::GetLocalInterfaces(SNet::Family family, std::vector<SNetInterface>& out) {
    return GetLocalInterfacesImpl(family == SNet::IPv6 ? AF_INET6 : AF_INET, out);
}

}  // namespace NetSDK
}  // namespace KestrinFramework
