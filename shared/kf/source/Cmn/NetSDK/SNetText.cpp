// The address text converters of SNet, one grammar for narrow and wide text.
#include <cctype>
#include <cstring>
#include <cwctype>

#include "Cmn/NetSDK/SNet.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {

// The ctype functions take only unsigned char values or EOF, so a negative char must be cast
// first. The overloads let one parser serve both character types.
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(wchar_t c) {
    return std::iswdigit(static_cast<wint_t>(c)) != 0;
}
bool IsXDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsXDigit(wchar_t c) {
    return std::iswxdigit(static_cast<wint_t>(c)) != 0;
}
bool IsLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool IsLower(wchar_t c) {
    return std::iswlower(static_cast<wint_t>(c)) != 0;
}
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsSpace(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

template <typename CharT>
uint32_t HexValue(CharT c) {
    if (IsDigit(c)) return static_cast<uint32_t>(c - '0');
    return static_cast<uint32_t>(c - (IsLower(c) ? 'a' : 'A')) + 10;
}

// A part is rejected as soon as it passes this limit, so that no digit can wrap the value around.
const uint64_t kStrictPartLimit = 255;
const uint64_t kClassicPartLimit = 0xFFFFFFFFu;

// Reads up to four parts into `parts`, then joins them into one number in host order. Digits are
// folded into 64 bits and checked one by one, so in classic text 4294967296 is refused at its last
// digit, before it could wrap.
template <typename CharT>
bool ParseIPv4(bool strict, const CharT* text, in_addr& out) {
    if (text == nullptr) return false;
    const uint64_t limit = strict ? kStrictPartLimit : kClassicPartLimit;
    uint64_t parts[4] = {};
    int count = 0;
    const CharT* p = text;
    for (;;) {
        if (!IsDigit(*p)) return false;
        uint64_t value = 0;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            // Strict text has no hexadecimal or octal parts, so "0x0A" and "010" are refused
            // instead of being read as 10 and 8.
            if (strict) return false;
            p += 2;
            while (IsXDigit(*p)) {
                value = value * 16 + HexValue(*p++);
                if (value > limit) return false;
            }
        } else if (p[0] == '0' && p[1] >= '0' && p[1] <= '8') {
            if (strict) return false;
            // The leading 0 is skipped; "0177" then goes through 1 and 15 to 127.
            ++p;
            while (*p >= '0' && *p <= '7') {
                value = value * 8 + static_cast<uint64_t>(*p++ - '0');
                if (value > limit) return false;
            }
        } else {
            while (IsDigit(*p)) {
                value = value * 10 + static_cast<uint64_t>(*p++ - '0');
                if (value > limit) return false;
            }
        }
        parts[count++] = value;
        if (*p == '.') {
            if (count == 4) return false;
            ++p;
            continue;
        }
        if (*p != 0 && !IsSpace(*p)) return false;
        break;
    }

    uint64_t result = 0;
    if (strict) {
        if (count != 4) return false;
        result = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
    } else {
        // Every part but the last is one byte; the last fills the bytes that are left.
        for (int i = 0; i + 1 < count; ++i) {
            if (parts[i] > 0xFF) return false;
            result |= parts[i] << (24 - 8 * i);
        }
        // With two parts the last may take 24 bits: "10.1" has the limit 0xFFFFFF and gives
        // 0x0A000001, that is 10.0.0.1.
        const uint64_t lastLimit = 0xFFFFFFFFull >> (8 * (count - 1));
        if (parts[count - 1] > lastLimit) return false;
        result |= parts[count - 1];
    }
    out.s_addr = htonl(static_cast<uint32_t>(result));
    return true;
}

// Fills `bytes` from the left, two per group, and notes in `mark` where "::" stood; the bytes
// after the mark are moved to the end once the text is read. `out` is untouched until every check
// has passed.
template <typename CharT>
bool ParseIPv6(const CharT* text, in6_addr& out) {
    if (text == nullptr) return false;
    unsigned char bytes[16] = {};
    const CharT* p = text;
    // A leading colon must be doubled. p is left on the second one, which the loop then meets
    // outside a group and takes as the "::" mark.
    if (*p == ':' && *++p != ':') return false;
    int filled = 0;
    int mark = -1;
    const CharT* groupStart = p;
    bool inGroup = false;
    uint32_t value = 0;
    for (CharT c = *p++; c != 0; c = *p++) {
        if (IsXDigit(c)) {
            value = value << 4 | HexValue(c);
            // The limit is on the value, not on the number of digits: "00001" passes and "10000"
            // does not.
            if (value > 0xFFFF) return false;
            inGroup = true;
            continue;
        }
        if (c == ':') {
            groupStart = p;
            if (!inGroup) {
                if (mark >= 0) return false;
                mark = filled;
                continue;
            }
            if (*p == 0) return false;
            if (filled + 2 > 16) return false;
            bytes[filled++] = static_cast<unsigned char>(value >> 8);
            bytes[filled++] = static_cast<unsigned char>(value);
            inGroup = false;
            value = 0;
            continue;
        }
        if (c == '.' && filled + 4 <= 16) {
            // The digits before the dot were already read as hexadecimal, so the tail is parsed
            // again from groupStart and `value` is dropped. ParseIPv4 also checks what follows the
            // fourth part, which is why the loop can stop here.
            in_addr tail;
            if (!ParseIPv4(true, groupStart, tail)) return false;
            std::memcpy(bytes + filled, &tail.s_addr, 4);
            filled += 4;
            inGroup = false;
            break;
        }
        return false;
    }
    if (inGroup) {
        if (filled + 2 > 16) return false;
        bytes[filled++] = static_cast<unsigned char>(value >> 8);
        bytes[filled++] = static_cast<unsigned char>(value);
    }
    if (mark >= 0) {
        // "::" must stand for at least one group, so it is refused when all 16 bytes are filled.
        if (filled == 16) return false;
        const int moved = filled - mark;
        // For "1::2" filled is 4 and mark is 2: the two bytes of the last group go to 14 and 15,
        // and bytes 2 to 13 are zeroed. The ranges may overlap, hence memmove.
        std::memmove(bytes + 16 - moved, bytes + mark, static_cast<size_t>(moved));
        std::memset(bytes + mark, 0, static_cast<size_t>(16 - moved - mark));
        filled = 16;
    }
    if (filled != 16) return false;
    std::memcpy(out.s6_addr, bytes, 16);
    return true;
}

// Digits come out lowest first and are copied in reverse; the do loop makes 0 yield one digit.
// Returns the position after the text and writes no terminator.
char* WriteDecimal(char* p, unsigned value) {
    char digits[4];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

char* WriteHex(char* p, unsigned value) {
    static const char kDigits[] = "0123456789abcdef";
    char digits[4];
    int n = 0;
    do {
        digits[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

char* WriteDotted(char* p, const unsigned char* bytes) {
    for (int i = 0; i < 4; ++i) {
        if (i != 0) *p++ = '.';
        p = WriteDecimal(p, bytes[i]);
    }
    return p;
}

}  // namespace

bool SNet::inet_pton4(bool strict, const char* text, in_addr& out) {
    return ParseIPv4(strict, text, out);
}
bool SNet::inet_pton4(bool strict, const wchar_t* text, in_addr& out) {
    return ParseIPv4(strict, text, out);
}
bool SNet::inet_pton6(const char* text, in6_addr& out) {
    return ParseIPv6(text, out);
}
bool SNet::inet_pton6(const wchar_t* text, in6_addr& out) {
    return ParseIPv6(text, out);
}

uint32_t SNet::inet_ntop4(const in_addr& address, char* buffer) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    *WriteDotted(buffer, bytes) = 0;
    return 15;
}

uint32_t SNet::inet_ntop6(const in6_addr& address, char* buffer) {
    const unsigned char* bytes = address.s6_addr;
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(bytes[2 * i] << 8 | bytes[2 * i + 1]);

    // The longest run of zero groups, the first among equals; a single zero group stays as it is.
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestLength < 2) bestStart = -1;

    char* p = buffer;
    for (int i = 0; i < 8; ++i) {
        if (bestStart >= 0 && i >= bestStart && i < bestStart + bestLength) {
            // Only one colon is written for the run; the second comes from the separator of the
            // next group, or from the line after the loop when the run reaches the end.
            if (i == bestStart) *p++ = ':';
            continue;
        }
        if (i != 0) *p++ = ':';
        // A run over the first six groups, or over five followed by ffff, makes the last four
        // bytes dotted, as in ::ffff:1.2.3.4. For ::1 the run has seven groups, so its tail stays
        // hexadecimal.
        if (i == 6 && bestStart == 0 && (bestLength == 6 || (bestLength == 5 && groups[5] == 0xFFFF))) {
            p = WriteDotted(p, bytes + 12);
            break;
        }
        p = WriteHex(p, groups[i]);
    }
    if (bestStart >= 0 && bestStart + bestLength == 8) *p++ = ':';
    *p = 0;
    return 45;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
