/*
 * Parses integers in bases 1 to 16, and doubles. The integer methods choose a result type and a
 * limit, ParseUnsigned or ParseSigned checks the arguments and takes any sign, and ParseMagnitude
 * gathers the digits in a uint64_t. In the integer forms 0 is both a value and the answer for
 * refused text, while StrToDouble reports success separately.
 */
#include <cctype>
#include <cfloat>
#include <cstdlib>
#include <cwctype>

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace {

// A length of 0 reads up to the terminator, but never further than this.
constexpr size_t kUnboundedLength = 1000;
// No accepted base is larger, so the digit >= base test turns away non-digits too.
constexpr unsigned kNoDigit = 16;

unsigned DigitValue(char c) {
    const int upper = std::toupper(static_cast<unsigned char>(c));
    if (upper >= '0' && upper <= '9') return static_cast<unsigned>(upper - '0');
    if (upper >= 'A' && upper <= 'F') return static_cast<unsigned>(upper - 'A' + 10);
    return kNoDigit;
}

unsigned DigitValue(wchar_t c) {
    const wint_t upper = std::towupper(static_cast<wint_t>(c));
    if (upper >= L'0' && upper <= L'9') return static_cast<unsigned>(upper - L'0');
    if (upper >= L'A' && upper <= L'F') return static_cast<unsigned>(upper - L'A' + 10);
    return kNoDigit;
}

// The magnitude of an unsigned number, or 0 when the text is not wholly one or exceeds `limit`.
// Overflow is caught before the multiplication, so no value can wrap into range.
template <typename CharT>
uint64_t ParseMagnitude(const CharT* text, size_t length, unsigned char base, uint64_t limit) {
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (text[0] == 0) return 0;
    const size_t maxDigits = length != 0 ? length : kUnboundedLength;
    uint64_t value = 0;
    for (size_t i = 0; i < maxDigits && text[i] != 0; ++i) {
        const unsigned digit = DigitValue(text[i]);
        if (digit >= base) return 0;
        // With a limit of 2147483647 and base 10, the value 214748364 may be followed by 7, since
        // 2147483640 / 10 equals it, but not by 8, where the quotient is 214748363.
        if (value > (limit - digit) / base) return 0;
        value = value * base + digit;
    }
    return value;
}

template <typename Result, typename CharT>
Result ParseUnsigned(const CharT* text, size_t length, unsigned char base, uint64_t limit) {
    // Base 0 would divide by zero in the overflow test, and DigitValue knows no digits beyond base
    // 16.
    if (text == nullptr || base == 0 || base > 16) return 0;
    return static_cast<Result>(ParseMagnitude(text, length, base, limit));
}

template <typename Result, typename CharT>
Result ParseSigned(const CharT* text, size_t length, unsigned char base, uint64_t limit) {
    if (text == nullptr || base == 0 || base > 16) return 0;
    bool negative = false;
    if (text[0] == '-') {
        // A lone '-' must stop here: the decrement below would leave a length of 0, which means
        // reading up to the terminator.
        if (length == 1) return 0;
        negative = true;
        ++text;
        if (length != 0) --length;
    }
    // The magnitude never exceeds the positive limit, so the negation cannot overflow.
    const Result magnitude = static_cast<Result>(ParseMagnitude(text, length, base, limit));
    return negative ? -magnitude : magnitude;
}

// The limit applies to the magnitude, so "-2147483648" gives 0 as well.
constexpr uint64_t kLimit32 = INT32_MAX;
constexpr uint64_t kLimit64 = INT64_MAX;

}  // namespace

uint32_t KFStringRoutines::StrToUInt32(const char* text, size_t length, unsigned char base) {
    return ParseUnsigned<uint32_t>(text, length, base, kLimit32);
}
uint32_t KFStringRoutines::StrToUInt32(const wchar_t* text, size_t length, unsigned char base) {
    return ParseUnsigned<uint32_t>(text, length, base, kLimit32);
}
int32_t KFStringRoutines::StrToSInt32(const char* text, size_t length, unsigned char base) {
    return ParseSigned<int32_t>(text, length, base, kLimit32);
}
int32_t KFStringRoutines::StrToSInt32(const wchar_t* text, size_t length, unsigned char base) {
    return ParseSigned<int32_t>(text, length, base, kLimit32);
}
uint64_t KFStringRoutines::StrToUInt64(const char* text, size_t length, unsigned char base) {
    return ParseUnsigned<uint64_t>(text, length, base, kLimit64);
}
uint64_t KFStringRoutines::StrToUInt64(const wchar_t* text, size_t length, unsigned char base) {
    return ParseUnsigned<uint64_t>(text, length, base, kLimit64);
}
int64_t KFStringRoutines::StrToSInt64(const char* text, size_t length, unsigned char base) {
    return ParseSigned<int64_t>(text, length, base, kLimit64);
}
int64_t KFStringRoutines::StrToSInt64(const wchar_t* text, size_t length, unsigned char base) {
    return ParseSigned<int64_t>(text, length, base, kLimit64);
}

bool KFStringRoutines::StrToDouble(const char* text, double& value) {
    if (text == nullptr) {
        value = 0.0;
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text, &end);
    // end marks where strtod stopped. Text after the number is not looked at, so "1.5abc" gives
    // 1.5 and true.
    if (end == text) return false;
    // A NaN fails both comparisons and counts as a number.
    return !(value > DBL_MAX || value < -DBL_MAX);
}

}  // namespace KestrinFramework
