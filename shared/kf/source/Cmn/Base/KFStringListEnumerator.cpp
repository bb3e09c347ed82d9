/*
 * Splits a delimited list at a one-character separator and hands each item to a callback as a
 * string of its own. Both public forms go to one template, which walks the list's own buffer, so
 * the callback must not change the list.
 */
#include "Cmn/Base/Inner/KFStringBuffer.h"
#include "Cmn/Base/KFStringConversion.h"

namespace KestrinFramework {

namespace {

template <typename CharT>
bool EnumerateList(const TKFString<CharT>& list, CharT separator,
                   const SFunction<bool(const TKFString<CharT>&)>& callback) {
    const CharT* position = list.c_str();
    for (;;) {
        const CharT* end = position;
        while (*end != CharT(0) && *end != separator) ++end;
        // Neighbouring separators leave end equal to position, so "x;;y" yields items of length 1,
        // 0 and 1.
        const TKFString<CharT> item = Inner::MakeString(position, static_cast<size_t>(end - position));
        // The terminator is tested before stepping on, because end + 1 would lie past it.
        if (*end == CharT(0)) return callback(item);
        if (callback(item)) return true;
        position = end + 1;
    }
}

}  // namespace

bool KFStringConversion::StringListEnumerator(const TKFString<char>& list, char separator,
                                              SFunction<bool(const TKFString<char>&)> callback) {
    return EnumerateList(list, separator, callback);
}

bool KFStringConversion::StringListEnumerator(const TKFString<wchar_t>& list, wchar_t separator,
                                              SFunction<bool(const TKFString<wchar_t>&)> callback) {
    return EnumerateList(list, separator, callback);
}

}  // namespace KestrinFramework
