#pragma once

// One '%' directive of the framework's printf grammar: flags in the fixed order '-', '+', '#', '0',
// then width, precision, 't', 'l' and the conversion character.

namespace KestrinFramework {
namespace Inner {

// Width and precision saturate here: the grammar puts no bound on them, an int must not overflow.
constexpr int kFormatFieldLimit = 100000000;

template <typename CharT>
struct KFFormatDirective {
    bool leftAlign = false;
    bool plusSign = false;
    bool alternate = false;
    bool zeroPad = false;
    bool narrowText = false;  // 't'
    bool longArg = false;     // 'l'
    bool hasPrecision = false;
    int width = 0;
    int precision = 0;
    const CharT* conversion = nullptr;  // the conversion character (may be the terminator)
};

template <typename CharT>
inline bool IsFormatDigit(CharT c) {
    return c >= CharT('0') && c <= CharT('9');
}

template <typename CharT>
inline void AccumulateFormatField(int& field, CharT digit) {
    if (field <= kFormatFieldLimit) field = field * 10 + static_cast<int>(digit - CharT('0'));
    if (field > kFormatFieldLimit) field = kFormatFieldLimit;
}

// Parses the directive that starts after '%'. Anything out of order becomes the conversion character.
template <typename CharT>
KFFormatDirective<CharT> ParseFormatDirective(const CharT* p) {
    KFFormatDirective<CharT> d;
    if (*p == CharT('-')) {
        d.leftAlign = true;
        ++p;
    }
    if (*p == CharT('+')) {
        d.plusSign = true;
        ++p;
    }
    if (*p == CharT('#')) {
        d.alternate = true;
        ++p;
    }
    if (*p == CharT('0')) {
        d.zeroPad = true;
        while (*p == CharT('0')) ++p;
    }
    for (; IsFormatDigit(*p); ++p) AccumulateFormatField(d.width, *p);
    while (*p == CharT('.')) {
        ++p;
        d.precision = 0;
        for (; IsFormatDigit(*p); ++p) {
            AccumulateFormatField(d.precision, *p);
            d.hasPrecision = true;
        }
    }
    if (*p == CharT('t')) {
        d.narrowText = true;
        ++p;
    }
    if (*p == CharT('l')) {
        d.longArg = true;
        ++p;
    }
    d.conversion = p;
    return d;
}

}  // namespace Inner
}  // namespace KestrinFramework
