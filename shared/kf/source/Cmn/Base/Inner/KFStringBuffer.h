#pragma once

// Filling a framework string through its buffer, for the conversions that write characters directly.

#include <cstddef>
#include <cstring>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace Inner {

template <typename CharT>
inline CharT* WritableText(TKFString<CharT>& s) {
    return s.buffer();
}

// A string of exactly the n characters at text, which need not be terminated.
template <typename CharT>
TKFString<CharT> MakeString(const CharT* text, size_t n) {
    TKFString<CharT> s;
    if (n == 0) return s;
    s.setCapacity(n + 1);
    CharT* buffer = WritableText(s);
    memcpy(buffer, text, n * sizeof(CharT));
    buffer[n] = CharT(0);
    return s;
}

}  // namespace Inner
}  // namespace KestrinFramework
