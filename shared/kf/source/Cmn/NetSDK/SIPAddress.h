#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/NetSDK/SNet.h"

namespace KestrinFramework {
namespace NetSDK {

// An IPv4 or IPv6 address with its IPv6 zone (interface index). IPv4 values keep their bytes in the
// first four places, the other twelve zero, and scope 0.
class SIPAddress {
public:
    // The unspecified IPv4 address.
    SIPAddress();
    explicit SIPAddress(SNet::Family family);
    // Host order: 0x7F000001 is 127.0.0.1.
    explicit SIPAddress(uint32_t value);
    explicit SIPAddress(const in_addr& address);
    SIPAddress(const in6_addr& address, uint32_t scopeId);
    // Host-order halves, each stored big-endian: `low` is bytes 8 to 15, `high` bytes 0 to 7.
    SIPAddress(uint64_t low, uint64_t high, uint32_t scopeId);

    static SIPAddress Broadcast();
    static SIPAddress Loopback(SNet::Family family);
    // The IPv4 directed broadcast (address OR NOT netmask); false unless both are IPv4.
    static bool Broadcast(const SIPAddress& address, const SIPAddress& netmask, SIPAddress& out);
    // 4 bytes give IPv4, 16 bytes IPv6; any other length fails and leaves `out` as it was.
    static bool FromRaw(const void* raw, uint32_t length, SIPAddress& out);
    static bool FromRaw(const void* raw, uint32_t length, uint32_t scopeId, SIPAddress& out);
    // Strict dotted IPv4 first, then IPv6 with optional brackets and zone ("%eth0", "%2").
    static bool FromString(const TKFString<char>& text, SIPAddress& out);
    static bool FromString(const TKFString<char>& text, SNet::Family family, SIPAddress& out);
    // The IPv6 parse. Writes as it goes: the scope is 0 before a text without "%" is parsed, and the
    // address is stored once its text has parsed, even when an empty zone then fails the call.
    static bool FromString(const TKFString<char>& text, in6_addr& out, uint32_t& scopeId);
    // A numeric address, else the first address the resolver finds for the name.
    static bool FromStringWithResolve(const TKFString<char>& text, SIPAddress& out);
    // IPv6 text; with `withScope` a non-zero zone follows "%": the interface name for a link-local
    // address whose index names one, else the number.
    static TKFString<char> ToString(const in6_addr& address, uint32_t scopeId, bool withScope);

    SNet::Family family() const { return m_family; }
    int af() const { return isIPv6() ? AF_INET6 : AF_INET; }
    uint32_t scopeId() const { return m_scopeId; }
    bool setScopeId(uint32_t id);
    const void* raw() const { return m_bytes; }
    uint32_t rawLength() const { return isIPv6() ? 16 : 4; }

    bool getIPv6(uint64_t& low, uint64_t& high) const;
    bool toIPv4(uint32_t& value) const;
    bool toIPv4(SIPAddress& out) const;
    bool toIPv4Compatible(SIPAddress& out) const;
    bool toIPv4Mapped(SIPAddress& out) const;
    // Both IPv6: takes the other's /64 prefix and keeps its own interface part and scope.
    bool stickIPv6Address(const SIPAddress& other);
    void swap(SIPAddress& other);
    TKFString<char> toString(bool withScope) const;

    bool isUnspecified() const;
    bool isBroadcast() const;
    bool isLoopback() const;
    bool isMulticast() const;
    bool isUnicast() const;
    bool isLinkLocal() const;
    bool isSiteLocal() const;
    bool isIPv4Compatible() const;
    bool isIPv4Mapped() const;

    bool operator==(const SIPAddress& other) const;
    bool operator!=(const SIPAddress& other) const { return !(*this == other); }
    // IPv4 before IPv6, then the bytes in numeric order, then the scope id.
    bool operator<(const SIPAddress& other) const;
    bool operator>(const SIPAddress& other) const { return other < *this; }
    bool operator<=(const SIPAddress& other) const { return !(other < *this); }
    bool operator>=(const SIPAddress& other) const { return !(*this < other); }

private:
    bool isIPv6() const { return m_family != SNet::IPv4; }
    uint32_t hostValue() const;

    SNet::Family m_family;
    unsigned char m_bytes[16];
    uint32_t m_scopeId;
};

}  // namespace NetSDK
}  // namespace KestrinFramework
