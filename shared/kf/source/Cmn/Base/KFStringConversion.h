#pragma once

// Text conversions of the framework: the locale's multibyte text and wide text, UTF-8/16/32, numbers
// and byte buffers to text, trimming of device values and splitting of delimited lists.

#include <cstddef>
#include <cstdint>

#include "Cmn/Base/SFunction.h"
#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {

class KFStringConversion {
public:
    // ---- The locale's multibyte ("Ansi") text ----------------------------------------------------------
    // mbstowcs / wcstombs; a null src or a len of 0 gives (size_t)-1.
    static size_t Ansi2Wide(wchar_t* dst, const char* src, size_t len);
    static size_t Wide2Ansi(char* dst, const wchar_t* src, size_t len);

    // The first len bytes of src (less when a NUL comes earlier). False, out unchanged, for text that
    // does not convert and for empty text.
    static bool Ansi2WString(TKFString<wchar_t>& out, const char* src, size_t len);
    static bool Ansi2WString(TKFString<wchar_t>& out, const char* src);
    // The terminated text src; len must not be 0. False, out unchanged, on failure.
    static bool Wide2AString(TKFString<char>& out, const wchar_t* src, size_t len);
    static bool Wide2AString(TKFString<char>& out, const wchar_t* src);

    // ---- UTF-8, UTF-16 and UTF-32 (wide text) --------------------------------------------------------
    // Strict: illegal or truncated input gives false and an empty out.
    static bool Utf82WString(TKFString<wchar_t>& out, const char* src, size_t len);
    static bool Utf82WString(TKFString<wchar_t>& out, const char* src);
    static bool Wide2Utf8String(TKFString<char>& out, const wchar_t* src, size_t len);
    static bool Wide2Utf8String(TKFString<char>& out, const wchar_t* src);
    // len bytes of UTF-16 in host byte order; an odd last byte is ignored.
    static bool Utf162Utf8(TKFString<char>& out, const unsigned char* src, size_t len);

    // ---- Values read from devices -------------------------------------------------------------------
    // The value without blanks, tabs, double quotes and NULs at either end.
    static TKFString<char> RefineString(const char* s, size_t n);
    static TKFString<char> RefineString(const char* s);
    static TKFString<char> RefineString(const TKFString<char>& s);

    // ---- Numbers and bytes to text --------------------------------------------------------------------
    static TKFString<char> UInt32ToAString(uint32_t value);
    static TKFString<char> SInt32ToAString(int32_t value);
    static TKFString<char> UInt64ToAString(uint64_t value);
    static TKFString<char> SInt64ToAString(int64_t value);
    static TKFString<wchar_t> UInt32ToWString(uint32_t value);
    static TKFString<wchar_t> SInt32ToWString(int32_t value);
    static TKFString<wchar_t> UInt64ToWString(uint64_t value);
    static TKFString<wchar_t> SInt64ToWString(int64_t value);

    // Two upper-case hexadecimal digits per byte, no separator; empty for null data or n of 0.
    static TKFString<char> ByteBufferToAString(const unsigned char* data, size_t n);
    static TKFString<wchar_t> ByteBufferToWString(const unsigned char* data, size_t n);

    // ---- Delimited lists ------------------------------------------------------------------------------
    // Calls back with every item in order, empty ones included ("a;b;" gives a, b and an empty item;
    // an empty list one empty item) until the callback returns true; returns the last callback's
    // result. Each item lives only for its call. The separator must not be NUL.
    static bool StringListEnumerator(const TKFString<char>& list, char separator,
                                     SFunction<bool(const TKFString<char>&)> callback);
    static bool StringListEnumerator(const TKFString<wchar_t>& list, wchar_t separator,
                                     SFunction<bool(const TKFString<wchar_t>&)> callback);
};

}  // namespace KestrinFramework
