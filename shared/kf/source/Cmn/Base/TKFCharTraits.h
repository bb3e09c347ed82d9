/*
 * Maps the string's length, compare, copy and fill steps to the C library's narrow or wide
 * functions, so TKFString is written once for both. Texts must be non-null and zero-terminated;
 * TKFString filters out null before it calls Length or a comparison.
 */
#pragma once

#include <cstring>
#include <cwchar>

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {

// The character operations the framework string needs, for narrow and wide text.
template <typename CharT>
struct TKFCharTraits;

template <>
struct TKFCharTraits<char> {
    static size_t Length(const char* text) { return std::strlen(text); }
    // strcmp compares as unsigned bytes.
    static int Compare(const char* a, const char* b) { return std::strcmp(a, b); }
    static int CompareCaseInsensitive(const char* a, const char* b) {
        return KFStringRoutines::CompareCaseInsensitive(a, b);
    }
    // Overlap must be allowed: assigning a string its own full text copies the buffer onto itself.
    static void Copy(char* to, const char* from, size_t count) { std::memmove(to, from, count); }
    static void Zero(char* to, size_t count) { std::memset(to, 0, count); }
};

template <>
struct TKFCharTraits<wchar_t> {
    static size_t Length(const wchar_t* text) { return std::wcslen(text); }
    static int Compare(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b); }
    static int CompareCaseInsensitive(const wchar_t* a, const wchar_t* b) {
        return KFStringRoutines::CompareCaseInsensitive(a, b);
    }
    // count is in characters, not bytes, as in the narrow version.
    static void Copy(wchar_t* to, const wchar_t* from, size_t count) { std::wmemmove(to, from, count); }
    static void Zero(wchar_t* to, size_t count) { std::wmemset(to, 0, count); }
};

}  // namespace KestrinFramework
