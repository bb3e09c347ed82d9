// Where the framework's grammar agrees with the C library, the output must be identical: generated
// directives over flags, widths and values, leaving out only the combinations that differ on purpose
// (those are in FormatDivergenceTest.cpp).

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "FormatTestUtil.h"

using namespace FormatTest;

namespace {

struct Flags {
    bool left, plus, alternate, zero;
};

std::vector<Flags> AllFlagSets() {
    std::vector<Flags> sets;
    for (int bits = 0; bits < 16; ++bits)
        sets.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
    return sets;
}

const int kWidths[] = {-1, 1, 5, 12, 25};

// The directive in the one flag order the framework accepts.
std::string Directive(const Flags& f, int width, const char* modifier, char conversion) {
    std::string d = "<%";
    if (f.left) d += '-';
    if (f.plus) d += '+';
    if (f.alternate) d += '#';
    if (f.zero) d += '0';
    if (width >= 0) d += std::to_string(width);
    d += modifier;
    d += conversion;
    d += '>';
    return d;
}

// Combinations whose text differs from the C library by design.
bool Diverges(const Flags& f, char conversion, bool negative, bool zero) {
    const bool hasPrefixOrSign = negative || (f.plus && !zero) || (f.alternate && !zero);
    if (f.zero && (f.left || hasPrefixOrSign)) return true;  // zeros go before sign and prefix, or after text
    if (f.plus && (conversion == 'u' || zero)) return true;  // '+' on u; no sign on zero
    if (f.alternate && zero) return true;                    // "00", "0x0"
    if (f.alternate && conversion == 'o' && f.zero) return true;
    return false;
}

template <typename T>
void CompareIntegers(const char* modifier, const char* conversions, const std::vector<T>& values) {
    for (const char* c = conversions; *c != '\0'; ++c) {
        for (const Flags& f : AllFlagSets()) {
            if (f.alternate && (*c == 'd' || *c == 'i' || *c == 'u')) continue;  // undefined in C
            for (int width : kWidths) {
                for (T v : values) {
                    if (Diverges(f, *c, v < 0 && (*c == 'd' || *c == 'i'), v == 0)) continue;
                    const std::string d = Directive(f, width, modifier, *c);
                    EXPECT_EQ(Ours(d.c_str(), v), Glibc(d.c_str(), v)) << d << " of " << v;
                    const std::wstring w = Widen(d);
                    EXPECT_EQ(OursWide(w.c_str(), v), GlibcWide(w.c_str(), v))
                        << d << " of " << v << " (wide)";
                }
            }
        }
    }
}

}  // namespace

TEST(FormatGlibcAgreement, IntegerConversions) {
    CompareIntegers<int>("", "di", {0, 1, -1, 7, 42, -42, 255, 123456, INT_MAX, INT_MIN});
    CompareIntegers<unsigned>("", "uxXo", {0u, 1u, 8u, 255u, 0xABCDu, 0x80000000u, UINT_MAX});
    CompareIntegers<long long>("l", "di", {0LL, -5000000000LL, 5000000000LL, LLONG_MAX, LLONG_MIN});
    CompareIntegers<unsigned long long>("l", "u", {0ULL, 5000000000ULL, ULLONG_MAX});
}

TEST(FormatGlibcAgreement, TextConversions) {
    const char* texts[] = {"", "a", "hello world", "a somewhat longer text than the widths", nullptr};
    for (const Flags& f : AllFlagSets()) {
        if (f.plus || f.alternate || f.zero) continue;  // no meaning for text in C
        for (int width : kWidths) {
            for (const char* t : texts) {
                const std::string d = Directive(f, width, "", 's');
                EXPECT_EQ(Ours(d.c_str(), t), Glibc(d.c_str(), t)) << d;
                if (t == nullptr) continue;  // the wide formatter writes nothing for a null narrow text
                const std::wstring w = Widen(d);
                EXPECT_EQ(OursWide(w.c_str(), t), GlibcWide(w.c_str(), t)) << d << " (wide)";
                const std::wstring wideText = Widen(t);
                const std::wstring wl = Widen(Directive(f, width, "l", 's'));
                EXPECT_EQ(OursWide(wl.c_str(), wideText.c_str()), GlibcWide(wl.c_str(), wideText.c_str()))
                    << d;
            }
            for (int ch : {'A', 'z', ' ', '%'}) {
                const std::string d = Directive(f, width, "", 'c');
                EXPECT_EQ(Ours(d.c_str(), ch), Glibc(d.c_str(), ch)) << d;
                const std::wstring w = Widen(d);
                EXPECT_EQ(OursWide(w.c_str(), ch), GlibcWide(w.c_str(), ch)) << d << " (wide)";
                const std::wstring wl = Widen(Directive(f, width, "l", 'c'));
                EXPECT_EQ(OursWide(wl.c_str(), ch), GlibcWide(wl.c_str(), ch)) << d;
            }
        }
    }
}

// Exact binary fractions with short decimal expansions need no rounding, so the digit-by-digit
// construction must give the C library's digits.
TEST(FormatGlibcAgreement, FixedPointOfExactValues) {
    const char* formats[] = {"<%f>",    "<%.4f>",    "<%.8f>",  "<%12.5f>", "<%-12.4f>",
                             "<%+.6f>", "<%+10.4f>", "<%.12f>", "<%012.4f>"};
    for (int whole : {0, 1, 9, 99, 12345, 2147483000}) {
        for (int sixteenths = 0; sixteenths < 16; ++sixteenths) {
            for (int sign : {1, -1}) {
                const double v = sign * (whole + sixteenths / 16.0);
                for (const char* f : formats) {
                    if (v <= 0.0 && std::string(f) == "<%012.4f>") continue;  // zeros before the sign
                    if (v == 0.0 && sign < 0) continue;                       // -0.0 is not below zero
                    EXPECT_EQ(Ours(f, v), Glibc(f, v)) << f << " of " << v;
                    const std::wstring w = Widen(f);
                    EXPECT_EQ(OursWide(w.c_str(), v), GlibcWide(w.c_str(), v)) << f << " of " << v;
                }
            }
        }
    }
}

TEST(FormatGlibcAgreement, OrdinaryTextAndPercent) {
    const char* formats[] = {"", "plain text", "100%% sure", "%%d", "a%%%%b", "tab\there"};
    for (const char* f : formats) {
        EXPECT_EQ(Ours(f, 0), Glibc(f, 0)) << f;
        const std::wstring w = Widen(f);
        EXPECT_EQ(OursWide(w.c_str(), 0), GlibcWide(w.c_str(), 0)) << f;
    }
}
