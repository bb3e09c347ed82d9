#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/NetSDK/SIPAddress.h"

namespace KestrinFramework {
namespace NetSDK {

// A socket address kept as the system's own structure. Ports are taken and given in host order.
class SEndpoint {
public:
    // 0.0.0.0 port 0.
    SEndpoint();
    // The wildcard address of the family.
    SEndpoint(uint16_t port, SNet::Family family);
    SEndpoint(const SIPAddress& address, uint16_t port);
    explicit SEndpoint(const sockaddr_in& address);
    explicit SEndpoint(const sockaddr_in6& address);

    // 16 bytes of AF_INET or 28 bytes of AF_INET6; anything else fails and leaves `out` as it was.
    static bool FromRaw(const sockaddr* raw, uint32_t length, SEndpoint& out);

    SNet::Family family() const { return m_storage.v6.sin6_family == AF_INET6 ? SNet::IPv6 : SNet::IPv4; }
    int af() const { return m_storage.v6.sin6_family; }
    SIPAddress address() const;
    uint16_t port() const;
    const sockaddr* raw() const { return &m_storage.any; }
    uint32_t rawLength() const { return family() == SNet::IPv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }
    void swap(SEndpoint& other);
    // "192.168.1.5:9400", "[fe80::1%eth0]:161"; no port part for port 0.
    TKFString<char> toString() const;

    bool operator==(const SEndpoint& other) const;
    bool operator!=(const SEndpoint& other) const { return !(*this == other); }
    // Address order, then the port.
    bool operator<(const SEndpoint& other) const;
    bool operator>(const SEndpoint& other) const { return other < *this; }
    bool operator<=(const SEndpoint& other) const { return !(other < *this); }
    bool operator>=(const SEndpoint& other) const { return !(*this < other); }

private:
    union Storage {
        sockaddr any;
        sockaddr_in v4;
        sockaddr_in6 v6;
    };
    Storage m_storage;
};

}  // namespace NetSDK
}  // namespace KestrinFramework
