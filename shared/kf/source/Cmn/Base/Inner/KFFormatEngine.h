/*
 * Turns a printf-style format and its arguments into characters for a sink. FormatTo copies the
 * argument list and hands it to a KFFormatter, whose run loop passes plain characters through and
 * parses the rest into directives. A known directive goes through convert to a member that reads
 * its one argument, builds the text and gives it to emit for padding. These members advance one
 * shared argument list, so each must read the type the caller passed, or later directives read
 * wrong values.
 */
#pragma once

// The formatter behind every KFStringRoutines printf member: one grammar for narrow and wide text,
// written to any of the sinks of KFFormatSinks.h.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Cmn/Base/Inner/KFFormatDirective.h"
#include "Cmn/Base/Inner/KFFormatNumbers.h"
#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace Inner {

template <typename CharT, typename Sink>
class KFFormatter {
public:
    KFFormatter(Sink& sink, va_list* arguments) : sink_(sink), args_(arguments) {}

    void run(const CharT* p) {
        while (*p != CharT(0)) {
            if (*p != CharT('%')) {
                // A failed put of a plain character ends the whole run, whereas one inside emit
                // need not.
                if (!sink_.put(*p)) return;
                ++p;
                continue;
            }
            if (p[1] == CharT(0)) return;
            if (p[1] == CharT('%')) {
                if (!sink_.put(CharT('%'))) return;
                p += 2;
                continue;
            }
            const KFFormatDirective<CharT> d = ParseFormatDirective(p + 1);
            const Outcome outcome = convert(d);
            if (outcome == kStop) return;
            if (outcome == kDone) {
                p = d.conversion + 1;
                continue;
            }
            if (!echoUnknown(d, p)) return;
        }
    }

private:
    enum Outcome { kDone, kStop, kUnknown };
    static constexpr bool kNarrow = std::is_same<CharT, char>::value;
    using NarrowString = TKFString<char>;
    using WideString = TKFString<wchar_t>;

    // Narrow: '%' and the character before the conversion character, which is then read again as
    // format text. Wide: '%' and the conversion character, reading on after it.
    bool echoUnknown(const KFFormatDirective<CharT>& d, const CharT*& p) {
        // Narrow "%5q" comes out as "%5q", wide "%5q" as "%q". Whenever this returns true, p has
        // moved forward, so run cannot loop on the same directive.
        if (!sink_.put(CharT('%'))) return false;
        if (kNarrow) {
            if (!sink_.put(d.conversion[-1])) return false;
            p = d.conversion;
            return true;
        }
        if (*d.conversion == CharT(0)) return false;
        if (!sink_.put(*d.conversion)) return false;
        p = d.conversion + 1;
        return true;
    }

    // Pads `text` to the width; a failed put ends this conversion only, unless the sink is done.
    Outcome emit(const CharT* text, size_t length, const KFFormatDirective<CharT>& d) {
        const size_t width = static_cast<size_t>(d.width);
        // Width 6 and the text "-42" give a padding of 3. Testing width > length first keeps the
        // unsigned subtraction from wrapping when the text is longer.
        const size_t padding = width > length ? width - length : 0;
        const CharT padChar = d.zeroPad ? CharT('0') : CharT(' ');
        bool ok = true;
        for (size_t i = 0; ok && !d.leftAlign && i < padding; ++i) ok = sink_.put(padChar);
        for (size_t i = 0; ok && i < length; ++i) ok = sink_.put(text[i]);
        for (size_t i = 0; ok && d.leftAlign && i < padding; ++i) ok = sink_.put(padChar);
        // Of the sinks in KFFormatSinks.h only the bounded buffer can report exhausted; after a
        // refused character a stream still yields kDone, and run goes on behind the directive.
        return sink_.exhausted() ? kStop : kDone;
    }

    template <typename T>
    Outcome emitString(const TKFString<T>& s, const KFFormatDirective<CharT>& d) {
        return emit(s.c_str(), s.length(), d);
    }

    // With length 0 the null text is never read, but the width still counts: a width of 5 writes
    // five padding characters.
    Outcome emitNothing(const KFFormatDirective<CharT>& d) { return emit(nullptr, 0, d); }

    static size_t TextLength(const CharT* s) {
        size_t n = 0;
        while (s[n] != CharT(0)) ++n;
        return n;
    }

    Outcome emitInteger(uint64_t magnitude, unsigned base, bool upperCase, const char* prefix,
                        const KFFormatDirective<CharT>& d) {
        CharT area[kIntegerTextArea];
        const CharT* text = BuildIntegerText(area, magnitude, base, upperCase, prefix);
        // The digits are built backwards from the end of area, so "-42" starts at area + 29 and
        // its length is 3.
        return emit(text, static_cast<size_t>(area + kIntegerTextArea - text), d);
    }

    Outcome convertSigned(const KFFormatDirective<CharT>& d) {
        const int64_t value = d.longArg ? va_arg(*args_, long long) : va_arg(*args_, int);
        // Negating after the cast to unsigned avoids signed overflow for the lowest int64_t value,
        // whose magnitude 2^63 does not fit int64_t.
        const uint64_t magnitude =
            value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        // Zero takes no sign, even with '+'.
        const char* sign = value < 0 ? "-" : (value > 0 && d.plusSign ? "+" : "");
        return emitInteger(magnitude, 10, false, sign, d);
    }

    Outcome convertUnsigned(const KFFormatDirective<CharT>& d) {
        const uint64_t value = d.longArg ? va_arg(*args_, unsigned long long) : va_arg(*args_, unsigned int);
        return emitInteger(value, 10, false, value != 0 && d.plusSign ? "+" : "", d);
    }

    // o, O, x and X always read 32 bits, 'l' or not.
    Outcome convertBased(unsigned base, bool upperCase, const char* prefix,
                         const KFFormatDirective<CharT>& d) {
        const uint64_t value = va_arg(*args_, unsigned int);
        return emitInteger(value, base, upperCase, d.alternate ? prefix : "", d);
    }

    Outcome convertPointer(const KFFormatDirective<CharT>& d) {
        // Going through uintptr_t keeps the whole pointer, where x would read an unsigned int.
        const uint64_t value = reinterpret_cast<uintptr_t>(va_arg(*args_, void*));
        return emitInteger(value, 16, false, d.alternate ? "0x" : "", d);
    }

    Outcome convertFixed(const KFFormatDirective<CharT>& d) {
        const double value = va_arg(*args_, double);
        CharT area[kFixedTextArea];
        size_t length = 0;
        // hasPrecision is set only by a digit after the point, so "%f" and "%.f" both give 6
        // fraction digits.
        const CharT* text = BuildFixedText(area, value, d.hasPrecision ? d.precision : 6, d.plusSign, length);
        return emit(text, length, d);
    }

    // Narrow s: the text or "(null)"; ts: a copy of the text; ls: the UTF-8 form of wide text.
    Outcome convertNarrowString(const KFFormatDirective<CharT>& d) {
        if (d.longArg && !d.narrowText) {
            const wchar_t* w = va_arg(*args_, const wchar_t*);
            NarrowString utf8;
            // The argument is taken before this test, so a null or unconvertible text does not
            // shift the arguments that follow; it leaves only the padding.
            if (w == nullptr || !KFStringConversion::Wide2Utf8String(utf8, w)) return emitNothing(d);
            return emitString(utf8, d);
        }
        const char* s = va_arg(*args_, const char*);
        if (d.narrowText) {
            const NarrowString copy(s);
            return emitString(copy, d);
        }
        if (s == nullptr) s = "(null)";
        return emit(s, TextLength(s), d);
    }

    // Narrow c and tc: the low byte; lc: the UTF-8 form of a wide character.
    Outcome convertNarrowChar(const KFFormatDirective<CharT>& d) {
        // A char passed through '...' arrives promoted to int, so int is the type to read.
        const int value = va_arg(*args_, int);
        if (d.longArg && !d.narrowText) {
            const wchar_t w = static_cast<wchar_t>(value);
            NarrowString utf8;
            if (!KFStringConversion::Wide2Utf8String(utf8, &w, 1)) return emitNothing(d);
            return emitString(utf8, d);
        }
        const char c[2] = {static_cast<char>(value), '\0'};
        if (d.narrowText) {
            const NarrowString copy(c);
            return emitString(copy, d);
        }
        // A zero character counts as empty text, so only padding is written and no terminator
        // lands inside the output.
        return emit(c, c[0] != '\0' ? 1 : 0, d);
    }

    // Wide s and ts: narrow text in the locale's encoding; ls: wide text or "(null)".
    Outcome convertWideString(const KFFormatDirective<CharT>& d) {
        if (d.longArg && !d.narrowText) {
            const wchar_t* w = va_arg(*args_, const wchar_t*);
            if (w == nullptr) w = L"(null)";
            return emit(w, TextLength(w), d);
        }
        const char* s = va_arg(*args_, const char*);
        WideString wide;
        if (s == nullptr || !KFStringConversion::Ansi2WString(wide, s)) return emitNothing(d);
        return emitString(wide, d);
    }

    // Wide c and tc: a narrow character in the locale's encoding; lc: the wide character itself.
    Outcome convertWideChar(const KFFormatDirective<CharT>& d) {
        const int value = va_arg(*args_, int);
        if (d.longArg && !d.narrowText) {
            const wchar_t c = static_cast<wchar_t>(value);
            return emit(&c, c != L'\0' ? 1 : 0, d);
        }
        const char c[2] = {static_cast<char>(value), '\0'};
        WideString wide;
        if (c[0] == '\0' || !KFStringConversion::Ansi2WString(wide, c)) return emitNothing(d);
        return emitString(wide, d);
    }

    Outcome convertText(const KFFormatDirective<CharT>& d) {
        // This must stay if constexpr: the branch not taken is then never instantiated. With a
        // plain if, the wide formatter would also compile convertNarrowString, which passes char
        // text to an emit that takes wchar_t.
        if constexpr (kNarrow) {
            return *d.conversion == 's' ? convertNarrowString(d) : convertNarrowChar(d);
        } else {
            return *d.conversion == L's' ? convertWideString(d) : convertWideChar(d);
        }
    }

    Outcome convert(const KFFormatDirective<CharT>& d) {
        switch (*d.conversion) {
            case CharT('d'):
            case CharT('i'):
                return convertSigned(d);
            case CharT('u'):
                return convertUnsigned(d);
            case CharT('o'):
            case CharT('O'):
                return convertBased(8, false, "0", d);
            case CharT('x'):
                return convertBased(16, false, "0x", d);
            case CharT('X'):
                return convertBased(16, true, "0X", d);
            case CharT('p'):
                return convertPointer(d);
            case CharT('f'):
                return convertFixed(d);
            case CharT('s'):
            case CharT('c'):
                return convertText(d);
            default:
                // No argument has been read here, so directives after an unknown one still find
                // theirs. A format that ends inside a directive, such as "%5", also arrives here
                // with the terminator as its conversion character.
                return kUnknown;
        }
    }

    Sink& sink_;
    va_list* args_;
};

// Runs the formatter over a copy of the caller's argument list.
template <typename CharT, typename Sink>
int FormatTo(Sink& sink, const CharT* format, va_list arguments) {
    // The destructor runs va_end even when an exception leaves run.
    struct ArgumentCopy {
        va_list list;
        ~ArgumentCopy() { va_end(list); }
    } copy;
    va_copy(copy.list, arguments);
    if (format != nullptr) KFFormatter<CharT, Sink>(sink, &copy.list).run(format);
    // This counts the characters the sink took, not the length the full text would have had:
    // "abcdefg" into a bounded buffer of size 5 stores "abcd" and returns 4. A null format returns
    // 0.
    return sink.count();
}

}  // namespace Inner
}  // namespace KestrinFramework
