#pragma once

// Formatting into std::string / std::wstring, for comparing the framework's formatter with glibc.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "Cmn/Base/KFStringRoutines.h"

namespace FormatTest {

constexpr size_t kBufferSize = 512;

// The framework's unbounded formatter, checking that its count matches the stored text.
template <typename CharT, typename... A>
std::basic_string<CharT> Format(const CharT* format, A... args) {
    CharT buffer[kBufferSize];
    std::fill(buffer, buffer + kBufferSize, CharT('Z'));
    const int n = KestrinFramework::KFStringRoutines::Sprintf(buffer, format, args...);
    const std::basic_string<CharT> text(buffer);
    EXPECT_EQ(static_cast<size_t>(n), text.size());
    return text;
}

template <typename... A>
std::string Ours(const char* format, A... args) {
    return Format(format, args...);
}

template <typename... A>
std::wstring OursWide(const wchar_t* format, A... args) {
    return Format(format, args...);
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
template <typename CharT>
int Bounded(CharT* buffer, size_t size, const CharT* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = KestrinFramework::KFStringRoutines::VSnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

// A fully buffered stream into a pipe: what the pipe holds is what the stream has flushed.
class FlushedPipe {
public:
    FlushedPipe() {
        if (pipe(fds_) != 0) return;
        writer_ = fdopen(fds_[1], "w");
        if (writer_ != nullptr) setvbuf(writer_, buffer_, _IOFBF, sizeof(buffer_));
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~FlushedPipe() {
        if (writer_ != nullptr) fclose(writer_);
        close(fds_[0]);
    }
    FlushedPipe(const FlushedPipe&) = delete;
    FlushedPipe& operator=(const FlushedPipe&) = delete;

    FILE* writer() const { return writer_; }
    std::string flushed() {
        char received[256];
        const ssize_t n = read(fds_[0], received, sizeof(received));
        return std::string(received, n > 0 ? static_cast<size_t>(n) : 0);
    }

private:
    int fds_[2] = {-1, -1};
    FILE* writer_ = nullptr;
    char buffer_[BUFSIZ];
};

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
