#pragma once

// The UTF conversion loops, written over the unit types so that the wide-text conversions can run on
// wchar_t arrays directly, without copying them into UTF32 arrays first.

#include <cstddef>

#include "Cmn/Base/ConvertUTF.h"

namespace KestrinFramework {
namespace Inner {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegalUtf32 = 0x10FFFF;
constexpr UTF32 kHighSurrogateStart = 0xD800;
constexpr UTF32 kHighSurrogateEnd = 0xDBFF;
constexpr UTF32 kLowSurrogateStart = 0xDC00;
constexpr UTF32 kLowSurrogateEnd = 0xDFFF;

inline bool IsSurrogate(UTF32 ch) {
    return ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd;
}

// Trailing bytes after a lead byte; 4 and 5 (lead bytes 0xF8-0xFF) are never legal.
inline unsigned TrailingBytesForUtf8(UTF8 lead) {
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Legality of a sequence of `length` bytes whose length came from its lead byte.
inline bool IsLegalUtf8(const UTF8* source, unsigned length) {
    if (length < 1 || length > 4) return false;
    const UTF8 lead = source[0];
    for (unsigned i = 2; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const UTF8 second = source[1];
        if (second < 0x80 || second > 0xBF) return false;
        switch (lead) {
            case 0xE0:
                if (second < 0xA0) return false;
                break;
            case 0xED:
                if (second > 0x9F) return false;
                break;
            case 0xF0:
                if (second < 0x90) return false;
                break;
            case 0xF4:
                if (second > 0x8F) return false;
                break;
            default:
                break;
        }
    }
    if (lead >= 0x80 && lead < 0xC2) return false;
    return lead <= 0xF4;
}

// Bytes that the UTF-8 form of a legal code point takes.
inline unsigned Utf8Length(UTF32 ch) {
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    if (ch < 0x10000) return 3;
    return 4;
}

template <typename T>
inline void PutUtf8(T*& target, UTF32 ch, unsigned length) {
    static const UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    for (unsigned i = length; i > 1; --i) {
        target[i - 1] = static_cast<T>((ch & 0x3F) | 0x80);
        ch >>= 6;
    }
    target[0] = static_cast<T>(ch | kFirstByteMark[length]);
    target += length;
}

// Decodes one legal sequence of 1 to 4 bytes.
inline UTF32 DecodeUtf8(const UTF8* source, unsigned length) {
    static const UTF32 kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    UTF32 ch = source[0] & kLeadMask[length];
    for (unsigned i = 1; i < length; ++i) ch = (ch << 6) | (source[i] & 0x3F);
    return ch;
}

// Readers take one code point from the source: they return the units it took, or 0 with `result`
// set when the conversion stops there. Writers put one code point and report whether it fitted.

struct Utf8Reader {
    template <typename S>
    static unsigned Read(const S* source, const S* sourceEnd, ConversionFlags flags, UTF32& ch,
                         ConversionResult& result) {
        const UTF8* bytes = reinterpret_cast<const UTF8*>(source);
        const unsigned length = TrailingBytesForUtf8(bytes[0]) + 1;
        if (static_cast<size_t>(sourceEnd - source) < length) {
            result = sourceExhausted;
            return 0;
        }
        if (!IsLegalUtf8(bytes, length)) {
            result = sourceIllegal;
            return 0;
        }
        ch = DecodeUtf8(bytes, length);
        // Surrogates cannot pass the legality check; kept for the lenient contract all the same.
        if (IsSurrogate(ch)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                return 0;
            }
            ch = kReplacementChar;
        }
        return length;
    }
};

struct Utf16Reader {
    template <typename S>
    static unsigned Read(const S* source, const S* sourceEnd, ConversionFlags flags, UTF32& ch,
                         ConversionResult& result) {
        ch = static_cast<UTF16>(*source);
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            if (source + 1 >= sourceEnd) {
                result = sourceExhausted;
                return 0;
            }
            const UTF32 low = static_cast<UTF16>(source[1]);
            if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd) {
                ch = ((ch - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + 0x10000;
                return 2;
            }
        } else if (ch < kLowSurrogateStart || ch > kLowSurrogateEnd) {
            return 1;
        }
        // An unpaired surrogate.
        if (flags == strictConversion) {
            result = sourceIllegal;
            return 0;
        }
        ch = kReplacementChar;
        return 1;
    }
};

// Values past U+10FFFF become U+FFFD with sourceIllegal, and the conversion goes on.
struct Utf32Reader {
    template <typename S>
    static unsigned Read(const S* source, const S*, ConversionFlags flags, UTF32& ch,
                         ConversionResult& result) {
        ch = static_cast<UTF32>(*source);
        if (IsSurrogate(ch)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                return 0;
            }
            ch = kReplacementChar;
        } else if (ch > kMaxLegalUtf32) {
            ch = kReplacementChar;
            result = sourceIllegal;
        }
        return 1;
    }
};

struct Utf8Writer {
    template <typename T>
    static bool Write(T*& target, T* targetEnd, UTF32 ch) {
        const unsigned length = Utf8Length(ch);
        if (static_cast<size_t>(targetEnd - target) < length) return false;
        PutUtf8(target, ch, length);
        return true;
    }
};

struct Utf16Writer {
    template <typename T>
    static bool Write(T*& target, T* targetEnd, UTF32 ch) {
        if (ch <= kMaxBmp) {
            if (target >= targetEnd) return false;
            *target++ = static_cast<T>(ch);
            return true;
        }
        if (targetEnd - target < 2) return false;
        ch -= 0x10000;
        *target++ = static_cast<T>((ch >> 10) + kHighSurrogateStart);
        *target++ = static_cast<T>((ch & 0x3FF) + kLowSurrogateStart);
        return true;
    }
};

struct Utf32Writer {
    template <typename T>
    static bool Write(T*& target, T* targetEnd, UTF32 ch) {
        if (target >= targetEnd) return false;
        *target++ = static_cast<T>(ch);
        return true;
    }
};

// One conversion loop for every pair of forms. On a stop both pointers stay on the first unit that
// was not converted.
template <typename Reader, typename Writer, typename S, typename T>
ConversionResult Convert(const S** sourceStart, const S* sourceEnd, T** targetStart, T* targetEnd,
                         ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const S* source = *sourceStart;
    T* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 ch = 0;
        const unsigned units = Reader::Read(source, sourceEnd, flags, ch, result);
        if (units == 0) break;
        if (!Writer::Write(target, targetEnd, ch)) {
            result = targetExhausted;
            break;
        }
        source += units;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

}  // namespace Inner
}  // namespace KestrinFramework
