// Address text: printing with the zone, and the IPv6 parse with brackets and zone.
#include <net/if.h>

#include <cstring>

#include "Cmn/Base/KFStringRoutines.h"
#include "Cmn/NetSDK/SIPAddress.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {

// Must exceed IF_NAMESIZE, as a zone buffer holds "%" and a whole interface name.
const size_t kTextBufferSize = 256;

// Matches fe80::/10 on the raw structure, the same test as SIPAddress::isLinkLocal.
bool IsLinkLocal(const in6_addr& address) {
    return address.s6_addr[0] == 0xFE && (address.s6_addr[1] & 0xC0) == 0x80;
}

// The number is used when the address is not link-local or the index names no interface: scope 2
// on fe80::1 gives "%eth0" if that is interface 2, else "%2". Both buffers start zeroed, which
// keeps the text terminated.
void AppendScopeId(TKFString<char>& text, const in6_addr& address, uint32_t scopeId) {
    char zone[kTextBufferSize] = {};
    zone[0] = '%';
    char name[IF_NAMESIZE] = {};
    if (IsLinkLocal(address) && if_indextoname(scopeId, name) != nullptr)
        std::memcpy(zone + 1, name, IF_NAMESIZE);
    else
        KFStringRoutines::Sprintf(zone + 1, "%d", static_cast<int>(scopeId));
    text.append(zone);
}

// A link-local zone names an interface, or is its number; any other zone is a number. A zone that
// is neither gives 0.
uint32_t ExtractScopeId(const in6_addr& address, const char* zone, size_t length) {
    if (IsLinkLocal(address)) {
        // if_nametoindex needs a terminated string, but the zone may be followed by "]", so it is
        // copied. The name is tried before the number: "2" is read as an index only if no
        // interface has that name.
        TKFString<char> name;
        name.setCapacity(length + 1);
        std::memcpy(name.buffer(), zone, length);
        name.buffer()[length] = 0;
        const unsigned index = if_nametoindex(name.c_str());
        if (index != 0) return index;
    }
    return KFStringRoutines::StrToUInt32(zone, length, 10);
}

}  // namespace

TKFString<char> SIPAddress::ToString(const in6_addr& address, uint32_t scopeId, bool withScope) {
    char buffer[kTextBufferSize] = {};
    SNet::inet_ntop6(address, buffer);
    TKFString<char> text(buffer);
    // Scope 0 means no zone, so nothing is added even when the zone is asked for.
    if (withScope && scopeId != 0) AppendScopeId(text, address, scopeId);
    return text;
}

// An IPv4 address has no zone, so withScope makes no difference to it.
TKFString<char> SIPAddress::toString(bool withScope) const {
    if (!isIPv6()) {
        in_addr v4;
        std::memcpy(&v4.s_addr, m_bytes, 4);
        char buffer[kTextBufferSize] = {};
        SNet::inet_ntop4(v4, buffer);
        return TKFString<char>(buffer);
    }
    in6_addr v6;
    std::memcpy(v6.s6_addr, m_bytes, 16);
    return ToString(v6, m_scopeId, withScope);
}

// Strips the brackets, splits at the first "%", and parses the two parts in turn, as the zone's
// meaning depends on the parsed address. "[fe80::1%eth0]" has 14 characters, 12 without brackets:
// 7 for the address, 1 for "%", and 4 for the zone.
bool SIPAddress::FromString(const TKFString<char>& text, in6_addr& out, uint32_t& scopeId) {
    const char* begin = text.c_str();
    size_t length = text.length();
    if (length == 0) return false;
    if (begin[0] == '[') {
        if (length < 2 || begin[length - 1] != ']') return false;
        ++begin;
        length -= 2;
    }
    // The search is bounded by `length`, which leaves out the closing bracket.
    const char* percent = static_cast<const char*>(std::memchr(begin, '%', length));
    const size_t addressLength = percent != nullptr ? static_cast<size_t>(percent - begin) : length;
    if (percent == nullptr) scopeId = 0;
    if (addressLength == 0) return false;

    // inet_pton6 gets a terminated copy, because the address may be followed by "%" or "]".
    TKFString<char> addressText;
    addressText.setCapacity(addressLength + 1);
    std::memcpy(addressText.buffer(), begin, addressLength);
    addressText.buffer()[addressLength] = 0;
    in6_addr parsed;
    if (!SNet::inet_pton6(addressText.c_str(), parsed)) return false;
    out = parsed;
    if (percent == nullptr) return true;

    const char* zone = percent + 1;
    const size_t zoneLength = length - addressLength - 1;
    if (zoneLength == 0) return false;
    // A zone that cannot be read gives scope 0 and still succeeds; only an empty zone fails.
    scopeId = ExtractScopeId(parsed, zone, zoneLength);
    return true;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
