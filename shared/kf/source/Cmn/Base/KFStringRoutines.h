#pragma once

#include <cstddef>
#include <cstdint>

namespace KestrinFramework {

// The framework's text routines for narrow and wide (32-bit, UTF-32) text.
class KFStringRoutines {
public:
    // ---- Number parsing ------------------------------------------------------------------------------
    // The whole text must be one number in `base` (1 to 16); anything else gives 0. `length` is the
    // number of characters to read, 0 meaning up to the terminator (at most 1000 characters). Values
    // above 2^31 - 1 (2^63 - 1 for the 64-bit forms) give 0, for the unsigned forms too. Only the
    // signed forms take a leading '-'; base 16 passes over a leading "0x" or "0X".
    static uint32_t StrToUInt32(const char* text, size_t length, unsigned char base);
    static uint32_t StrToUInt32(const wchar_t* text, size_t length, unsigned char base);
    static int32_t StrToSInt32(const char* text, size_t length, unsigned char base);
    static int32_t StrToSInt32(const wchar_t* text, size_t length, unsigned char base);
    static uint64_t StrToUInt64(const char* text, size_t length, unsigned char base);
    static uint64_t StrToUInt64(const wchar_t* text, size_t length, unsigned char base);
    static int64_t StrToSInt64(const char* text, size_t length, unsigned char base);
    static int64_t StrToSInt64(const wchar_t* text, size_t length, unsigned char base);

    // strtod; `value` always receives the converted number. False when nothing was converted, when
    // the value is infinite, or for a null text.
    static bool StrToDouble(const char* text, double& value);

    // ---- Case-insensitive comparison and search ------------------------------------------------------
    static bool IsEmpty(const char* text);
    static bool IsEmpty(const wchar_t* text);

    // -1, 0 or 1. A null text sorts after every other text.
    static int CompareCaseInsensitive(const char* a, const char* b);
    static int CompareCaseInsensitive(const wchar_t* a, const wchar_t* b);
    static int CompareCaseInsensitive(const char* a, const char* b, size_t n);
    static int CompareCaseInsensitive(const wchar_t* a, const wchar_t* b, size_t n);

    // The first place in `text` where `part` stands, without regard to case, or null.
    static const char* FindSubstrInsensitive(const char* text, const char* part);
    static const wchar_t* FindSubstrInsensitive(const wchar_t* text, const wchar_t* part);
};

}  // namespace KestrinFramework
