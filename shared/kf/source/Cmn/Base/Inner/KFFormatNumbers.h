#pragma once

// Number texts of the formatter, built right to left (integers) or left to right (fixed point) in
// local areas on the stack.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace KestrinFramework {
namespace Inner {

// Room for a sign or a two-character prefix and the 22 octal digits of a 64-bit value.
constexpr size_t kIntegerTextArea = 32;

// The largest f precision; larger ones are cut to it, so the text always fits kFixedTextArea.
constexpr int kMaxFixedPrecision = 60;
// Carry digit, sign, 20 integer digits, point, fraction digits and a spare.
constexpr size_t kFixedTextArea = 2 + 20 + 1 + kMaxFixedPrecision + 1;

// Writes the digits of value in base 8, 10 or 16, ending just before `end`; returns the first digit.
template <typename CharT>
CharT* WriteDigitsBackwards(CharT* end, uint64_t value, unsigned base, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    CharT* p = end;
    do {
        *--p = CharT(digits[value % base]);
        value /= base;
    } while (value != 0);
    return p;
}

// Builds a number's text at the end of `area`: the prefix (sign or base prefix) and the digits.
// Returns the first character; the text ends at area + kIntegerTextArea.
template <typename CharT>
CharT* BuildIntegerText(CharT (&area)[kIntegerTextArea], uint64_t magnitude, unsigned base, bool upperCase,
                        const char* prefix) {
    CharT* p = WriteDigitsBackwards(area + kIntegerTextArea, magnitude, base, upperCase);
    size_t n = 0;
    while (prefix[n] != '\0') ++n;
    while (n > 0) *--p = CharT(prefix[--n]);
    return p;
}

// Fixed-point text with `precision` fraction digits, the last one rounded half up from the next
// digit. Returns the first character and sets `length`.
template <typename CharT>
CharT* BuildFixedText(CharT (&area)[kFixedTextArea], double value, int precision, bool plusSign,
                      size_t& length) {
    if (precision > kMaxFixedPrecision) precision = kMaxFixedPrecision;
    CharT sign = CharT(0);
    if (value < 0.0) {
        sign = CharT('-');
        value = -value;
    } else if (plusSign) {
        sign = CharT('+');
    }
    CharT* const digitsStart = area + 2;
    CharT* q = digitsStart;
    // Beyond 64 bits (and for inf and NaN) the integer part cannot be taken; write a word instead.
    if (!(value < 18446744073709551616.0)) {
        const char* word = std::isnan(value) ? "nan" : "inf";
        for (; *word != '\0'; ++word) *q++ = CharT(*word);
        precision = 0;
    } else {
        const uint64_t integerPart = value < 2147483648.0 ? static_cast<uint64_t>(static_cast<int32_t>(value))
                                                          : static_cast<uint64_t>(value);
        CharT digits[kIntegerTextArea];
        for (CharT* d = WriteDigitsBackwards(digits + kIntegerTextArea, integerPart, 10, false);
             d != digits + kIntegerTextArea; ++d) {
            *q++ = *d;
        }
        if (precision > 0) {
            *q++ = CharT('.');
            double fraction = value - static_cast<double>(integerPart);
            for (int i = 1; i < precision; ++i) {
                fraction *= 10.0;
                const int digit = static_cast<int>(fraction);
                *q++ = CharT('0' + digit);
                fraction -= digit;
            }
            const int last = (static_cast<int>(fraction * 100.0) + 5) / 10;
            if (last < 10) {
                *q++ = CharT('0' + last);
            } else {
                *q++ = CharT('0');
                bool carry = true;
                for (CharT* c = q - 2; carry && c >= digitsStart; --c) {
                    if (*c == CharT('.')) continue;
                    if (*c == CharT('9')) {
                        *c = CharT('0');
                    } else {
                        *c = CharT(*c + 1);
                        carry = false;
                    }
                }
                if (carry) {
                    CharT* start = digitsStart - 1;
                    *start = CharT('1');
                    if (sign != CharT(0)) *--start = sign;
                    length = static_cast<size_t>(q - start);
                    return start;
                }
            }
        }
    }
    CharT* start = digitsStart;
    if (sign != CharT(0)) *--start = sign;
    length = static_cast<size_t>(q - start);
    return start;
}

}  // namespace Inner
}  // namespace KestrinFramework
