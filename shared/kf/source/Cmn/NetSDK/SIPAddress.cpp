/*
 * Stores IPv4 and IPv6 addresses as bytes in network order and converts them from and to numbers,
 * raw bytes and each other. The tests for address kinds read the leading bytes directly, while the
 * conversions go through hostValue or the 64-bit helpers. Conversions that can fail return false
 * and write their output only on success. Equality and order take the family, the bytes and the
 * scope into account.
 */
#include "Cmn/NetSDK/SIPAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace KestrinFramework {
namespace NetSDK {

namespace {

// The first byte ends up highest: six zero bytes, then 1 and 2, give 0x0102.
uint64_t ReadBigEndian64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
    return value;
}

// Fills from the last byte backwards, taking the lowest eight bits each time, so it undoes
// ReadBigEndian64 on any machine.
void WriteBigEndian64(unsigned char* bytes, uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value);
        value >>= 8;
    }
}

bool AllZero(const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

}  // namespace

SIPAddress::SIPAddress() : m_family(SNet::IPv4), m_bytes(), m_scopeId(0) {}

SIPAddress::SIPAddress(SNet::Family family) : m_family(family), m_bytes(), m_scopeId(0) {}

SIPAddress::SIPAddress(uint32_t value) : m_family(SNet::IPv4), m_bytes(), m_scopeId(0) {
    // 0xC0A80105 is stored as the bytes 192, 168, 1, 5 whatever the byte order of the machine.
    const uint32_t network = htonl(value);
    std::memcpy(m_bytes, &network, 4);
}

SIPAddress::SIPAddress(const in_addr& address) : m_family(SNet::IPv4), m_bytes(), m_scopeId(0) {
    std::memcpy(m_bytes, &address.s_addr, 4);
}

SIPAddress::SIPAddress(const in6_addr& address, uint32_t scopeId)
    : m_family(SNet::IPv6), m_bytes(), m_scopeId(scopeId) {
    std::memcpy(m_bytes, address.s6_addr, 16);
}

SIPAddress::SIPAddress(uint64_t low, uint64_t high, uint32_t scopeId)
    : m_family(SNet::IPv6), m_bytes(), m_scopeId(scopeId) {
    WriteBigEndian64(m_bytes, high);
    WriteBigEndian64(m_bytes + 8, low);
}

SIPAddress SIPAddress::Broadcast() {
    return SIPAddress(0xFFFFFFFFu);
}

SIPAddress SIPAddress::Loopback(SNet::Family family) {
    if (family == SNet::IPv4) return SIPAddress(0x7F000001u);
    // The low half is 1 and the high half 0, which is ::1.
    return SIPAddress(1, 0, 0);
}

bool SIPAddress::Broadcast(const SIPAddress& address, const SIPAddress& netmask, SIPAddress& out) {
    if (address.isIPv6() || netmask.isIPv6()) return false;
    out = SIPAddress(address.hostValue() | ~netmask.hostValue());
    return true;
}

bool SIPAddress::FromRaw(const void* raw, uint32_t length, SIPAddress& out) {
    if (length == 4) {
        in_addr address;
        std::memcpy(&address.s_addr, raw, 4);
        out = SIPAddress(address);
        return true;
    }
    return FromRaw(raw, length, 0, out);
}

// Takes 16 bytes only; 4 bytes fail here, since an IPv4 address carries no scope.
bool SIPAddress::FromRaw(const void* raw, uint32_t length, uint32_t scopeId, SIPAddress& out) {
    if (length != 16) return false;
    in6_addr address;
    std::memcpy(address.s6_addr, raw, 16);
    out = SIPAddress(address, scopeId);
    return true;
}

// Text that is not strict IPv4 goes on to the IPv6 parse, whose result is then the answer.
bool SIPAddress::FromString(const TKFString<char>& text, SIPAddress& out) {
    in_addr v4;
    if (SNet::inet_pton4(true, text.c_str(), v4)) {
        out = SIPAddress(v4);
        return true;
    }
    return FromString(text, SNet::IPv6, out);
}

bool SIPAddress::FromString(const TKFString<char>& text, SNet::Family family, SIPAddress& out) {
    if (family == SNet::IPv4) {
        in_addr v4;
        if (!SNet::inet_pton4(true, text.c_str(), v4)) return false;
        out = SIPAddress(v4);
        return true;
    }
    // The parse below writes its outputs even in some failing cases, so it works on locals and
    // `out` stays as it was on failure.
    in6_addr v6;
    uint32_t scopeId = 0;
    if (!FromString(text, v6, scopeId)) return false;
    out = SIPAddress(v6, scopeId);
    return true;
}

bool SIPAddress::setScopeId(uint32_t id) {
    if (!isIPv6()) return false;
    m_scopeId = id;
    return true;
}

uint32_t SIPAddress::hostValue() const {
    uint32_t network;
    std::memcpy(&network, isIPv6() ? m_bytes + 12 : m_bytes, 4);
    return ntohl(network);
}

bool SIPAddress::getIPv6(uint64_t& low, uint64_t& high) const {
    if (!isIPv6()) return false;
    high = ReadBigEndian64(m_bytes);
    low = ReadBigEndian64(m_bytes + 8);
    return true;
}

// An IPv6 address passes only in mapped or compatible form, and its scope is dropped. Otherwise
// `value` is left unset, so the result must be checked unless the address is known to be IPv4.
bool SIPAddress::toIPv4(uint32_t& value) const {
    if (isIPv6() && !isIPv4Mapped() && !isIPv4Compatible()) return false;
    value = hostValue();
    return true;
}

bool SIPAddress::toIPv4(SIPAddress& out) const {
    uint32_t value;
    if (!toIPv4(value)) return false;
    out = SIPAddress(value);
    return true;
}

bool SIPAddress::toIPv4Compatible(SIPAddress& out) const {
    if (isIPv6()) {
        if (!isIPv4Compatible()) return false;
        out = *this;
        return true;
    }
    out = SIPAddress(hostValue(), 0, 0);
    return true;
}

bool SIPAddress::toIPv4Mapped(SIPAddress& out) const {
    if (isIPv6()) {
        if (!isIPv4Mapped()) return false;
        out = *this;
        return true;
    }
    out = SIPAddress(0xFFFF00000000ull | hostValue(), 0, 0);
    return true;
}

bool SIPAddress::stickIPv6Address(const SIPAddress& other) {
    if (!isIPv6() || !other.isIPv6()) return false;
    // Bytes 8 to 15 stay: fe80::1 with the prefix of 2001:db8::9 becomes 2001:db8::1.
    std::memcpy(m_bytes, other.m_bytes, 8);
    return true;
}

void SIPAddress::swap(SIPAddress& other) {
    SIPAddress kept = *this;
    *this = other;
    other = kept;
}

// The scope is not looked at, so :: with a zone still counts.
bool SIPAddress::isUnspecified() const {
    return AllZero(m_bytes, rawLength());
}

bool SIPAddress::isBroadcast() const {
    return !isIPv6() && hostValue() == 0xFFFFFFFFu;
}

bool SIPAddress::isLoopback() const {
    if (!isIPv6()) return m_bytes[0] == 127;
    return AllZero(m_bytes, 15) && m_bytes[15] == 1;
}

// The IPv4 mask keeps the upper four bits, so first bytes 224 to 239 match.
bool SIPAddress::isMulticast() const {
    if (!isIPv6()) return (m_bytes[0] & 0xF0) == 0xE0;
    return m_bytes[0] == 0xFF;
}

bool SIPAddress::isUnicast() const {
    return !isUnspecified() && !isBroadcast() && !isMulticast();
}

bool SIPAddress::isLinkLocal() const {
    if (!isIPv6()) return m_bytes[0] == 169 && m_bytes[1] == 254;
    // The mask keeps the upper two bits of the second byte: fe80 to febf match, fec0 does not.
    return m_bytes[0] == 0xFE && (m_bytes[1] & 0xC0) == 0x80;
}

// For IPv4 these are the private networks; the mask on 172 lets second bytes 16 to 31 through. For
// IPv6 it is fec0::/10.
bool SIPAddress::isSiteLocal() const {
    if (!isIPv6())
        return m_bytes[0] == 10 || (m_bytes[0] == 172 && (m_bytes[1] & 0xF0) == 16) ||
               (m_bytes[0] == 192 && m_bytes[1] == 168);
    return m_bytes[0] == 0xFE && (m_bytes[1] & 0xC0) == 0xC0;
}

bool SIPAddress::isIPv4Compatible() const {
    if (!isIPv6()) return true;
    return AllZero(m_bytes, 12) && hostValue() >= 2;
}

bool SIPAddress::isIPv4Mapped() const {
    if (!isIPv6()) return true;
    return AllZero(m_bytes, 10) && m_bytes[10] == 0xFF && m_bytes[11] == 0xFF;
}

// The length stands for the family and keeps IPv4 apart from IPv6. The scope counts: fe80::1 in
// zone 2 is not fe80::1 in zone 3.
bool SIPAddress::operator==(const SIPAddress& other) const {
    return rawLength() == other.rawLength() && m_scopeId == other.m_scopeId &&
           std::memcmp(m_bytes, other.m_bytes, rawLength()) == 0;
}

bool SIPAddress::operator<(const SIPAddress& other) const {
    if (rawLength() != other.rawLength()) return rawLength() < other.rawLength();
    // The bytes are big-endian, so comparing them from the front gives the numeric order.
    const int order = std::memcmp(m_bytes, other.m_bytes, rawLength());
    if (order != 0) return order < 0;
    return m_scopeId < other.m_scopeId;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
