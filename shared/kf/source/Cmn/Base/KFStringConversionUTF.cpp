/*
 * Converts between UTF-8, UTF-16 and wide text by running Inner::Convert with a reader and a
 * writer for the two encodings. The methods taking a length size their buffer for the worst case
 * beforehand, hold back room for a terminator and write it where Convert left target. Refused
 * input, a failed conversion and a caught std::bad_alloc all clear out and return false.
 */
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "Cmn/Base/Inner/KFStringBuffer.h"
#include "Cmn/Base/Inner/UTFConvertCore.h"
#include "Cmn/Base/KFStringConversion.h"

namespace KestrinFramework {

using Inner::WritableText;

bool KFStringConversion::Utf82WString(TKFString<wchar_t>& out, const char* src, size_t len) {
    // A len of SIZE_MAX is refused because len + 1 would wrap to 0.
    if (src == nullptr || len == SIZE_MAX) {
        out.clear();
        return false;
    }
    try {
        // Each UTF-8 byte yields at most one character.
        out.setCapacity(len + 1);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    const UTF8* source = reinterpret_cast<const UTF8*>(src);
    wchar_t* const begin = WritableText(out);
    wchar_t* target = begin;
    // The limit of begin + len leaves the last of the len + 1 places for the terminator.
    if (Inner::Convert<Inner::Utf8Reader, Inner::Utf32Writer>(&source, source + len, &target, begin + len,
                                                              strictConversion) != conversionOK) {
        out.clear();
        return false;
    }
    *target = L'\0';
    return true;
}

bool KFStringConversion::Utf82WString(TKFString<wchar_t>& out, const char* src) {
    // strlen must not see a null pointer; null goes on to the other form, which clears out.
    return Utf82WString(out, src, src != nullptr ? strlen(src) : 0);
}

bool KFStringConversion::Wide2Utf8String(TKFString<char>& out, const wchar_t* src, size_t len) {
    if (src == nullptr || len > (SIZE_MAX - 2) / 4) {
        out.clear();
        return false;
    }
    try {
        // UTF-8 needs at most four bytes per character. For a len of 3 the capacity is 14: Convert
        // may fill 13, and the last place is left for the terminator.
        out.setCapacity(4 * len + 2);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    const wchar_t* source = src;
    char* const begin = WritableText(out);
    char* target = begin;
    if (Inner::Convert<Inner::Utf32Reader, Inner::Utf8Writer>(
            &source, src + len, &target, begin + 4 * len + 1, strictConversion) != conversionOK) {
        out.clear();
        return false;
    }
    *target = '\0';
    return true;
}

bool KFStringConversion::Wide2Utf8String(TKFString<char>& out, const wchar_t* src) {
    return Wide2Utf8String(out, src, src != nullptr ? wcslen(src) : 0);
}

bool KFStringConversion::Utf162Utf8(TKFString<char>& out, const unsigned char* src, size_t len) {
    const size_t units = len / 2;
    // Null passes when len is 0 or 1, as no unit is then read. The bound on units keeps 3 * units
    // + 1 from wrapping.
    if ((src == nullptr && units > 0) || units > (SIZE_MAX - 1) / 3) {
        out.clear();
        return false;
    }
    try {
        // The bytes need not be aligned for UTF16 reads; a UTF-16 unit takes at most 3 UTF-8 bytes.
        std::unique_ptr<UTF16[]> source(new UTF16[units > 0 ? units : 1]);
        if (units > 0) memcpy(source.get(), src, units * sizeof(UTF16));
        // A surrogate pair is two units but only four bytes, within the six reserved for it.
        std::unique_ptr<char[]> converted(new char[3 * units + 1]);
        const UTF16* from = source.get();
        char* target = converted.get();
        if (Inner::Convert<Inner::Utf16Reader, Inner::Utf8Writer>(&from, from + units, &target,
                                                                  converted.get() + 3 * units,
                                                                  strictConversion) != conversionOK) {
            out.clear();
            return false;
        }
        *target = '\0';
        out.assign(converted.get());
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

}  // namespace KestrinFramework
