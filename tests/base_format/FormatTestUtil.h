#pragma once

// Formatting into std::string / std::wstring, for comparing the framework's formatter with glibc.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "Cmn/Base/KFStringRoutines.h"

namespace FormatTest {

constexpr size_t kBufferSize = 512;

template <typename... A>
std::string Ours(const char* format, A... args) {
    char buffer[kBufferSize];
    memset(buffer, 'Z', sizeof(buffer));
    const int n = KestrinFramework::KFStringRoutines::Sprintf(buffer, format, args...);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buffer)) << format;
    return buffer;
}

template <typename... A>
std::wstring OursWide(const wchar_t* format, A... args) {
    wchar_t buffer[kBufferSize];
    wmemset(buffer, L'Z', kBufferSize);
    const int n = KestrinFramework::KFStringRoutines::Sprintf(buffer, format, args...);
    EXPECT_EQ(static_cast<size_t>(n), wcslen(buffer));
    return buffer;
}

template <typename... A>
std::string Glibc(const char* format, A... args) {
    char buffer[kBufferSize];
    snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

template <typename... A>
std::wstring GlibcWide(const wchar_t* format, A... args) {
    wchar_t buffer[kBufferSize];
    swprintf(buffer, kBufferSize, format, args...);
    return buffer;
}

// The bounded formatter through its va_list interface.
inline int Bounded(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = KestrinFramework::KFStringRoutines::VSnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

inline int BoundedWide(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = KestrinFramework::KFStringRoutines::VSnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

inline std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// 32-bit reads of 64-bit arguments give the low half only where arguments sit in 64-bit slots,
// little end first (x86-64, mips64el).
inline bool Lp64LittleEndian() {
#if defined(__LP64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return true;
#else
    return false;
#endif
}

}  // namespace FormatTest
