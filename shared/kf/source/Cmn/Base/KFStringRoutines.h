#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

    // ---- Formatting ----------------------------------------------------------------------------------
    // The framework's printf: flags only in the order '-', '+', '#', '0'; "%ts" takes narrow text in
    // both the narrow and the wide formatter; o, x and X always read 32 bits; only f uses a precision;
    // unknown conversions are written back and take no argument. Each returns the characters written
    // (the terminator not counted).

    // Unbounded buffers: the caller guarantees room for the whole text and its terminator.
    static int Sprintf(char* buffer, const char* format, ...);
    static int Sprintf(wchar_t* buffer, const wchar_t* format, ...);
    static int VSprintf(char* buffer, const char* format, va_list arguments);
    static int VSprintf(wchar_t* buffer, const wchar_t* format, va_list arguments);
    // At most size - 1 characters and, for a size above 0, a terminator; formatting stops when full.
    static int VSnprintf(char* buffer, size_t size, const char* format, va_list arguments);
    static int VSnprintf(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments);
    // One put per character; the stream forms flush the stream when they end.
    static int Fprintf(FILE* stream, const char* format, ...);
    static int VFprintf(FILE* stream, const char* format, va_list arguments);
    static int VFprintf(FILE* stream, const wchar_t* format, va_list arguments);
    static int VPrintf(const char* format, va_list arguments);
    static int VPrintf(const wchar_t* format, va_list arguments);
};

}  // namespace KestrinFramework
