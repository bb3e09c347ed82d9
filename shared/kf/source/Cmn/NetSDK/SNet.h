#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace KestrinFramework {
namespace NetSDK {

// Families, transports and the framework's own address text converters. The grammars are fixed and
// do not follow the system's converters.
class SNet {
public:
    // Wherever a family is tested, 0 is IPv4 and any other value IPv6.
    enum Family : uint32_t { IPv4 = 0, IPv6 = 1 };
    enum Protocol : uint32_t { ANY_PROTOCOL = 0, TCP = 1, UDP = 2 };

    // Dotted IPv4 text. Strict: exactly four decimal parts of at most 255. Classic: one to four parts,
    // decimal, octal ("0" then a digit) or hexadecimal ("0x"), the last part filling the remaining
    // bytes. The text may end in white space followed by anything. `out` is written only on success.
    static bool inet_pton4(bool strict, const char* text, in_addr& out);
    static bool inet_pton4(bool strict, const wchar_t* text, in_addr& out);
    // IPv6 text with at most one "::" and an optional dotted IPv4 tail. No brackets, no zone.
    static bool inet_pton6(const char* text, in6_addr& out);
    static bool inet_pton6(const wchar_t* text, in6_addr& out);

    // "%u.%u.%u.%u" into a buffer of at least 16 bytes; returns 15, the longest such text.
    static uint32_t inet_ntop4(const in_addr& address, char* buffer);
    // Compressed lower-case text into a buffer of at least 46 bytes; returns 45, the longest such text.
    static uint32_t inet_ntop6(const in6_addr& address, char* buffer);
};

}  // namespace NetSDK
}  // namespace KestrinFramework
