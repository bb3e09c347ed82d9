/*
 * Trims device values and writes integers and bytes as text. The number and byte methods are thin
 * calls into templates on the character type: signed values pass through SignedDecimalText to
 * DecimalText, bytes go to HexText, and the shorter forms of RefineString end in the one taking a
 * length. A std::bad_alloc caught while a result is built becomes an empty string.
 */
#include <cstdint>
#include <cstring>
#include <new>

#include "Cmn/Base/Inner/KFStringBuffer.h"
#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {

namespace {

bool IsRefineTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '"' || c == '\0';
}

// Digits are stored from the end of the array backwards, so 305 writes 5, 0, 3 and needs no
// reversal. The 20 digits of the largest uint64_t and a sign fit in the 24 places.
template <typename CharT>
TKFString<CharT> DecimalText(uint64_t magnitude, bool negative) {
    CharT digits[24];
    CharT* p = digits + sizeof(digits) / sizeof(digits[0]);
    // The body runs once even for 0, which gives "0" and not empty text.
    do {
        *--p = CharT('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = CharT('-');
    try {
        return Inner::MakeString(p, static_cast<size_t>(digits + sizeof(digits) / sizeof(digits[0]) - p));
    } catch (const std::bad_alloc&) {
        return TKFString<CharT>();
    }
}

// For -5 the cast gives 2^64 - 5, and subtracting that from 0 wraps to the magnitude 5.
template <typename CharT>
TKFString<CharT> SignedDecimalText(int64_t value) {
    // Unsigned negation: the most negative value has no positive counterpart.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return DecimalText<CharT>(magnitude, value < 0);
}

template <typename CharT>
TKFString<CharT> HexText(const unsigned char* data, size_t n, const CharT* format) {
    TKFString<CharT> text;
    // The bound on n keeps 2 * n + 1 from wrapping.
    if (data == nullptr || n == 0 || n > (SIZE_MAX - 1) / 2) return text;
    try {
        text.setCapacity(2 * n + 1);
    } catch (const std::bad_alloc&) {
        return TKFString<CharT>();
    }
    CharT* buffer = Inner::WritableText(text);
    // Each call writes two digits and a terminator that the next call overwrites; the last
    // terminator takes the extra place. The bytes 0A FF give "0AFF" in a capacity of 5.
    for (size_t i = 0; i < n; ++i) KFStringRoutines::Sprintf(buffer + 2 * i, format, data[i]);
    return text;
}

}  // namespace

TKFString<char> KFStringConversion::RefineString(const char* s, size_t n) {
    if (s == nullptr || n == 0 || s[0] == '\0') return TKFString<char>();
    // The five bytes blank, quote, A, B, quote give a begin of 2 and an end of 4, which leaves AB.
    size_t begin = 0;
    while (begin < n && IsRefineTrimmed(s[begin])) ++begin;
    if (begin == n) return TKFString<char>();
    size_t end = n;
    while (end > begin && IsRefineTrimmed(s[end - 1])) --end;
    // NULs at the ends are gone by now; one still inside ends the value there.
    const char* nul = static_cast<const char*>(memchr(s + begin, '\0', end - begin));
    if (nul != nullptr) end = static_cast<size_t>(nul - s);
    try {
        return Inner::MakeString(s + begin, end - begin);
    } catch (const std::bad_alloc&) {
        return TKFString<char>();
    }
}

TKFString<char> KFStringConversion::RefineString(const char* s) {
    if (s == nullptr || s[0] == '\0') return TKFString<char>();
    return RefineString(s, strlen(s));
}

TKFString<char> KFStringConversion::RefineString(const TKFString<char>& s) {
    return RefineString(s.c_str());
}

TKFString<char> KFStringConversion::UInt32ToAString(uint32_t value) {
    return DecimalText<char>(value, false);
}
TKFString<char> KFStringConversion::SInt32ToAString(int32_t value) {
    return SignedDecimalText<char>(value);
}
TKFString<char> KFStringConversion::UInt64ToAString(uint64_t value) {
    return DecimalText<char>(value, false);
}
TKFString<char> KFStringConversion::SInt64ToAString(int64_t value) {
    return SignedDecimalText<char>(value);
}

TKFString<wchar_t> KFStringConversion::UInt32ToWString(uint32_t value) {
    return DecimalText<wchar_t>(value, false);
}
TKFString<wchar_t> KFStringConversion::SInt32ToWString(int32_t value) {
    return SignedDecimalText<wchar_t>(value);
}
TKFString<wchar_t> KFStringConversion::UInt64ToWString(uint64_t value) {
    return DecimalText<wchar_t>(value, false);
}
TKFString<wchar_t> KFStringConversion::SInt64ToWString(int64_t value) {
    return SignedDecimalText<wchar_t>(value);
}

TKFString<char> KFStringConversion::ByteBufferToAString(const unsigned char* data, size_t n) {
    return HexText<char>(data, n, "%02X");
}

TKFString<wchar_t> KFStringConversion::ByteBufferToWString(const unsigned char* data, size_t n) {
    return HexText<wchar_t>(data, n, L"%02X");
}

}  // namespace KestrinFramework
