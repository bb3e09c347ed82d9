/*
 * Compares and searches zero-terminated text without regard to case, character by character and
 * without allocating. Ordering goes through CompareFolded, which handles null itself; the search
 * methods settle null and empty arguments first, because SearchFolded and StartsWithFolded
 * dereference both pointers at once. A search result points into the caller's text and lasts only
 * as long as that text does.
 */
#include <cctype>
#include <cwctype>

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace {

// Narrow text folds like strcasecmp (the locale's tolower on each byte); wide text compares
// towlower values and searches on towupper values, as 32-bit signed numbers.
int32_t Lower(char c) {
    // The cast keeps bytes above 127 in the range tolower accepts; a negative char would be
    // undefined.
    return std::tolower(static_cast<unsigned char>(c));
}
int32_t Lower(wchar_t c) {
    return static_cast<int32_t>(std::towlower(static_cast<wint_t>(c)));
}
int32_t Upper(wchar_t c) {
    return static_cast<int32_t>(std::towupper(static_cast<wint_t>(c)));
}

constexpr size_t kNoBound = static_cast<size_t>(-1);

template <typename CharT>
int CompareFolded(const CharT* a, const CharT* b, size_t n) {
    if (a == b) return 0;
    if (a == nullptr) return 1;
    if (b == nullptr) return -1;
    for (size_t i = 0; i < n; ++i) {
        const int32_t la = Lower(a[i]);
        const int32_t lb = Lower(b[i]);
        if (la != lb) return la < lb ? -1 : 1;
        // The folded values are equal here, so a zero in a means that both texts end. "ab" against
        // "ABC" is decided above at index 2, where 0 against 'c' gives -1.
        if (a[i] == 0) return 0;
    }
    return 0;
}

template <typename CharT, typename Fold>
bool StartsWithFolded(const CharT* text, const CharT* part, Fold fold) {
    for (; *part != 0; ++text, ++part) {
        if (*text == 0 || fold(*text) != fold(*part)) return false;
    }
    return true;
}

template <typename CharT, typename Fold>
const CharT* SearchFolded(const CharT* text, const CharT* part, Fold fold) {
    for (; *text != 0; ++text) {
        if (StartsWithFolded(text, part, fold)) return text;
    }
    return nullptr;
}

}  // namespace

bool KFStringRoutines::IsEmpty(const char* text) {
    return text == nullptr || *text == 0;
}
bool KFStringRoutines::IsEmpty(const wchar_t* text) {
    return text == nullptr || *text == 0;
}

int KFStringRoutines::CompareCaseInsensitive(const char* a, const char* b) {
    return CompareFolded(a, b, kNoBound);
}
int KFStringRoutines::CompareCaseInsensitive(const wchar_t* a, const wchar_t* b) {
    return CompareFolded(a, b, kNoBound);
}
int KFStringRoutines::CompareCaseInsensitive(const char* a, const char* b, size_t n) {
    return CompareFolded(a, b, n);
}
int KFStringRoutines::CompareCaseInsensitive(const wchar_t* a, const wchar_t* b, size_t n) {
    return CompareFolded(a, b, n);
}

const char* KFStringRoutines::FindSubstrInsensitive(const char* text, const char* part) {
    if (text == nullptr) return nullptr;
    // A null part matches only non-empty text, while an empty part also matches empty text.
    if (part == nullptr) return *text != 0 ? text : nullptr;
    if (*part == 0) return text;
    return SearchFolded(text, part, [](char c) { return Lower(c); });
}

const wchar_t* KFStringRoutines::FindSubstrInsensitive(const wchar_t* text, const wchar_t* part) {
    // Unlike in the narrow form, empty text gives null even when part is empty.
    if (text == nullptr || *text == 0) return nullptr;
    if (part == nullptr || *part == 0) return text;
    return SearchFolded(text, part, [](wchar_t c) { return Upper(c); });
}

}  // namespace KestrinFramework
