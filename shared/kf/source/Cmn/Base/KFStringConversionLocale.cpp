/*
 * Converts between the locale's multibyte text and wide text in two passes: a call with a null
 * destination measures, and a second call fills a string buffer sized from that count. The outcome
 * depends on the LC_CTYPE locale in force, which must stay the same between the passes.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Cmn/Base/Inner/KFStringBuffer.h"
#include "Cmn/Base/KFStringConversion.h"

namespace KestrinFramework {

using Inner::WritableText;

size_t KFStringConversion::Ansi2Wide(wchar_t* dst, const char* src, size_t len) {
    if (src == nullptr || len == 0) return static_cast<size_t>(-1);
    return mbstowcs(dst, src, len);
}

size_t KFStringConversion::Wide2Ansi(char* dst, const wchar_t* src, size_t len) {
    if (src == nullptr || len == 0) return static_cast<size_t>(-1);
    return wcstombs(dst, src, len);
}

bool KFStringConversion::Ansi2WString(TKFString<wchar_t>& out, const char* src, size_t len) {
    if (src == nullptr || len == 0 || len == SIZE_MAX) return false;
    try {
        // mbstowcs reads to a terminator: give it one when the len bytes have none at their end.
        TKFString<char> copy;
        const char* text = src;
        if (src[len - 1] != '\0') {
            copy = Inner::MakeString(src, len);
            text = copy.c_str();
        }
        // With a null destination mbstowcs ignores len and counts up to the terminator. For "abcd"
        // with a len of 3 the copy holds "abc", count is 3 and the capacity becomes 4.
        const size_t count = Ansi2Wide(nullptr, text, len);
        if (count == static_cast<size_t>(-1) || count == 0 || count == SIZE_MAX) return false;
        out.setCapacity(count + 1);
        wchar_t* buffer = WritableText(out);
        Ansi2Wide(buffer, text, count);
        buffer[count] = L'\0';
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KFStringConversion::Ansi2WString(TKFString<wchar_t>& out, const char* src) {
    if (src == nullptr) return false;
    // Counting the terminator makes the last byte NUL, so the text is converted without a copy.
    return Ansi2WString(out, src, strlen(src) + 1);
}

bool KFStringConversion::Wide2AString(TKFString<char>& out, const wchar_t* src, size_t len) {
    // The null destination measures the whole terminated text, so len matters only for being 0. n
    // is in bytes: three characters of two bytes each give 6 and a capacity of 7.
    const size_t n = Wide2Ansi(nullptr, src, len);
    if (n == static_cast<size_t>(-1) || n == SIZE_MAX) return false;
    try {
        out.setCapacity(n + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    char* buffer = WritableText(out);
    if (wcstombs(buffer, src, n) == static_cast<size_t>(-1)) {
        buffer[0] = '\0';
        return false;
    }
    buffer[n] = '\0';
    return true;
}

bool KFStringConversion::Wide2AString(TKFString<char>& out, const wchar_t* src) {
    if (src == nullptr) return false;
    // Empty text has length 0, which Wide2Ansi answers with (size_t)-1, so the result is false.
    return Wide2AString(out, src, wcslen(src));
}

}  // namespace KestrinFramework
