// The points where the framework's grammar differs from the C library on purpose, each with the
// framework's own text.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "FormatTestUtil.h"

using namespace FormatTest;

namespace {

// One format with its single argument. T is also the type that travels through the variadic call,
// so a table can hold only arguments whose type suits the conversions it lists.
template <typename T>
struct Case {
    const char* format;
    T argument;
    const char* expected;
};

// Runs each row through the narrow and the wide formatter against the same expected text. Widen
// copies char by char without decoding, so a row must stay plain ASCII for the wide half to mean
// the same text.
template <typename T, size_t N>
void Check(const Case<T> (&cases)[N]) {
    for (const auto& c : cases) {
        EXPECT_EQ(Ours(c.format, c.argument), c.expected) << c.format;
        const std::wstring w = Widen(c.format);
        EXPECT_EQ(OursWide(w.c_str(), c.argument), Widen(c.expected)) << c.format << " (wide)";
    }
}

}  // namespace

TEST(FormatDivergence, PaddingFlagsAndSigns) {
    // Zeros are an ordinary pad character here: they go where blanks would go, not between sign
    // and digits. "%05d" of -42 pads the three characters "-42" to "00-42", and '-' puts the zeros
    // behind the number, so 42 becomes "42000". '+' also applies to 'u', but zero gets no sign,
    // and a precision leaves an integer unchanged.
    const Case<int> cases[] = {
        {"%5d", 42, "   42"},
        {"%-5d|", 42, "42   |"},
        {"%05d", 42, "00042"},
        {"%05d", -42, "00-42"},
        {"%-05d", 42, "42000"},
        {"%-05d", -42, "-4200"},
        {"%+d", 5, "+5"},
        {"%+d", 0, "0"},
        {"%+05d", 5, "000+5"},
        {"%+u", 7, "+7"},
        {"%+u", 0, "0"},
        {"%u", -1, "4294967295"},
        {"%d", INT_MIN, "-2147483648"},
        {"%.5d", 42, "42"},
        {"%3d", 123456, "123456"},
        {"%00007d", 42, "0000042"},
        {"%010d", 42, "0000000042"},
    };
    Check(cases);
}

TEST(FormatDivergence, BasePrefixes) {
    // The prefix belongs to the text being padded, so it counts towards the width and stays next
    // to its digits: "%#06x" of 255 pads "0xff" with two zeros in front to "000xff". Zero keeps
    // its prefix too, giving "0x0" and "00". '+' has no effect on hexadecimal, nor '#' on decimal.
    const Case<unsigned> cases[] = {
        {"%x", 255, "ff"},          {"%#X", 255, "0XFF"}, {"%#x", 0, "0x0"},
        {"%#X", 0, "0X0"},          {"%x", 0, "0"},       {"%#06x", 255, "000xff"},
        {"%-#6x|", 255, "0xff  |"}, {"%o", 8, "10"},      {"%#o", 8, "010"},
        {"%#o", 0, "00"},           {"%O", 8, "10"},      {"%#O", 8, "010"},
        {"%+x", 255, "ff"},         {"%#u", 8, "8"},      {"%#d", 8, "8"},
        {"%-08o|", 8, "10000000|"},
    };
    Check(cases);
}

TEST(FormatDivergence, Pointers) {
    // "%p" prints bare hexadecimal and only '#' adds "0x". The expected texts need 64-bit
    // pointers: bit 40 is a 1 followed by ten hexadecimal zeros.
    EXPECT_EQ(Ours("%p", reinterpret_cast<void*>(uintptr_t(1) << 40)), "10000000000");
    EXPECT_EQ(Ours("%#p", reinterpret_cast<void*>(uintptr_t(255))), "0xff");
    EXPECT_EQ(Ours("%p", static_cast<void*>(nullptr)), "0");
    EXPECT_EQ(Ours("%#p", static_cast<void*>(nullptr)), "0x0");
    EXPECT_EQ(Ours("%p", reinterpret_cast<void*>(UINTPTR_MAX)), "ffffffffffffffff");
    EXPECT_EQ(OursWide(L"%#8p", reinterpret_cast<void*>(uintptr_t(0xabc))), L"   0xabc");
}

TEST(FormatDivergence, LongModifier) {
    // A single 'l' already means 64 bits for d, i and u, so the arguments have to be long long
    // even where the platform's long is shorter.
    EXPECT_EQ(Ours("%ld", -5000000000LL), "-5000000000");
    EXPECT_EQ(Ours("%li", LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Ours("%lu", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(Ours("%+lu", 5000000000ULL), "+5000000000");
    EXPECT_EQ(OursWide(L"%ld", -5000000000LL), L"-5000000000");
}

// These read a 32-bit argument where the caller passed 64 bits: the low half, as the argument
// slots of LP64 little-endian targets give it.
TEST(FormatDivergence, Lp64LittleEndian_ThirtyTwoBitReadsOfWideArguments) {
    if (!Lp64LittleEndian()) GTEST_SKIP() << "needs 64-bit little-endian argument slots";
    const unsigned long long twoTo32Plus1 = (1ULL << 32) + 1;
    const unsigned long long twoTo32Plus255 = (1ULL << 32) + 255;
    EXPECT_EQ(Ours("%d", twoTo32Plus1), "1");
    // 'l' does not widen x, X or o: of 2^32 + 255 only the low half, 255, is printed, where a
    // 64-bit read would give "1000000ff".
    EXPECT_EQ(Ours("%lx", twoTo32Plus255), "ff");
    EXPECT_EQ(Ours("%lX|%lo", twoTo32Plus255, twoTo32Plus1), "FF|1");
    EXPECT_EQ(OursWide(L"%d", twoTo32Plus1), L"1");
}

TEST(FormatDivergence, FixedPointPrecisionAndRounding) {
    // "%.0f" drops the fraction, so 2.7 gives "2". Other precisions round an exact half away from
    // zero: 0.125 becomes "0.13" where the C library's round-to-even gives "0.12". 2.675 still
    // gives "2.67" because the nearest double lies just below it. A carry may lengthen the whole
    // part, as in 9.996 to "10.00". An empty precision means the default six digits, and of two
    // precisions the last one counts.
    const Case<double> cases[] = {
        {"%f", 3.14159, "3.141590"},
        {"%.2f", 0.125, "0.13"},
        {"%.2f", 2.675, "2.67"},
        {"%.0f", 2.7, "2"},
        {"%.0f", -2.7, "-2"},
        {"%.1f", 0.25, "0.3"},
        {"%8.3f", -1.5, "  -1.500"},
        {"%.f", 1.5, "1.500000"},
        {"%.2f", 9.996, "10.00"},
        {"%.2f", -9.996, "-10.00"},
        {"%+.2f", 99.999, "+100.00"},
        {"%.3f", 0.9996, "1.000"},
        {"%.2f", 1.995, "2.00"},
        {"%.1f", 19.96, "20.0"},
        {"%+.1f", 1.5, "+1.5"},
        {"%+f", 0.0, "+0.000000"},
        {"%f", -0.0, "0.000000"},
        {"%.5.2f", 1.5, "1.50"},
        {"%08.2f", -1.5, "000-1.50"},
        {"%-8.2f|", -1.5, "-1.50   |"},
        {"%-08.1f|", 2.5, "2.500000|"},
        {"%.1f", 0.05, "0.1"},
        {"%.3f", 2147483647.0, "2147483647.000"},
        {"%.0f", 0.9999, "0"},
    };
    Check(cases);
}

// A precision past the local area is cut to 60 digits instead of running past it.
TEST(FormatDivergence, FixedPointPrecisionIsBounded) {
    const std::string text = Ours("%.500f", 0.5);
    // The '5' is the first of the 60 decimals, which leaves 59 zeros.
    EXPECT_EQ(text, "0.5" + std::string(59, '0'));
    EXPECT_EQ(Ours("%.60f", 0.5), text);
    // The precision has more digits than an integer can hold, so this also covers reading it; the
    // '|' shows that the directive still ends at its 'f'.
    EXPECT_EQ(Ours("%.99999999999999999999f|", 0.5), text + "|");
}

// Non-finite and huge values have no fixed text; they must stay short and well-formed.
TEST(FormatDivergence, FixedPointOutOfRange) {
    // A finite value whose whole part is too large is printed as "inf" as well.
    EXPECT_EQ(Ours("%f", 1e300), "inf");
    EXPECT_EQ(Ours("%f", -__builtin_inf()), "-inf");
    EXPECT_EQ(Ours("%.2f", __builtin_nan("")), "nan");
    EXPECT_EQ(Ours("%.1f", 5000000000.25), "5000000000.3");
    // This is 2^64 - 2048, the largest double below 2^64, so its whole part still fits an unsigned
    // 64-bit integer.
    EXPECT_EQ(Ours("%.0f", 18446744073709549568.0), "18446744073709549568");
}

TEST(FormatDivergence, WidthIsBounded) {
    // An absurd width saturates instead of overflowing; the bounded sink cuts the padding.
    char buffer[16];
    // The 15 blanks and the terminator fill the buffer, so the digit is never stored. The count is
    // what was stored, not the full length that snprintf would report.
    EXPECT_EQ(Bounded(buffer, sizeof(buffer), "%99999999999999999999d", 1), 15);
    EXPECT_EQ(std::string(buffer), std::string(15, ' '));
}

TEST(FormatDivergence, NarrowTextConversions) {
    EXPECT_EQ(Ours("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Ours("%8s", static_cast<const char*>(nullptr)), "  (null)");
    // A null text prints "(null)" under plain 's' but nothing under "ts"; the width pads either.
    EXPECT_EQ(Ours("[%ts]", static_cast<const char*>(nullptr)), "[]");
    EXPECT_EQ(Ours("[%3ts]", static_cast<const char*>(nullptr)), "[   ]");
    EXPECT_EQ(Ours("[%-6ts]", "ab"), "[ab    ]");
    // The precision is accepted but does not shorten the text: all of "abc" is padded to five.
    EXPECT_EQ(Ours("[%5.2s]", "abc"), "[  abc]");
    EXPECT_EQ(Ours("[%c]", 65), "[A]");
    EXPECT_EQ(Ours("[%c]", 0), "[]");
    // A zero character adds no text, so the whole width is padding: three blanks, not two and a
    // NUL.
    EXPECT_EQ(Ours("[%3c]", 0), "[   ]");
    EXPECT_EQ(Ours("[%tc]", 'q' + 0x100), "[q]");
    EXPECT_EQ(Ours("[%03c]", 'x'), "[00x]");
    // Wide arguments become UTF-8 whatever the locale.
    EXPECT_EQ(Ours("[%ls]", L"a\u00e9\u20ac"), "[a\xC3\xA9\xE2\x82\xAC]");
    EXPECT_EQ(Ours("[%lc]", static_cast<int>(0x1F600)), "[\xF0\x9F\x98\x80]");
    EXPECT_EQ(Ours("[%lc]", 0), "[]");
    EXPECT_EQ(Ours("[%4ls]", static_cast<const wchar_t*>(nullptr)), "[    ]");
    // One lone surrogate fails the conversion of the whole text, so even the valid "bad" before it
    // is dropped.
    EXPECT_EQ(Ours("[%ls]", L"bad\xD800"), "[]");
    EXPECT_EQ(Ours("[%lc]", 0xD800), "[]");
    // 't' marks narrow text before 'l'.
    EXPECT_EQ(Ours("[%tls]", "nar"), "[nar]");
}

TEST(FormatDivergence, WideTextConversions) {
    EXPECT_EQ(OursWide(L"%ts|%s", "narrow", "also"), L"narrow|also");
    EXPECT_EQ(OursWide(L"[%s]", static_cast<const char*>(nullptr)), L"[]");
    EXPECT_EQ(OursWide(L"[%4ts]", static_cast<const char*>(nullptr)), L"[    ]");
    EXPECT_EQ(OursWide(L"[%ls]", static_cast<const wchar_t*>(nullptr)), L"[(null)]");
    EXPECT_EQ(OursWide(L"[%-7ls]", static_cast<const wchar_t*>(nullptr)), L"[(null) ]");
    EXPECT_EQ(OursWide(L"[%lc]", 0x20AC), L"[\u20ac]");
    EXPECT_EQ(OursWide(L"[%2lc]", 0), L"[  ]");
    EXPECT_EQ(OursWide(L"[%c%tc]", 'x', 'y'), L"[xy]");
    EXPECT_EQ(OursWide(L"[%c]", 0), L"[]");
}

TEST(FormatDivergence, UnknownConversionsAreEchoed) {
    struct EchoCase {
        const char* format;
        const char* narrow;
        const wchar_t* wide;
    };
    // Each format is followed by "%d" of 7: the echo must leave the argument unread.
    const EchoCase cases[] = {
        {"%y", "%%y", L"%y"},     {"%5y", "%5y", L"%y"},    {"%ly", "%ly", L"%y"},
        {"%l>", "%l>", L"%>"},    {"%-10y", "%0y", L"%y"},  {"%+-5d", "%+-5d", L"%-5d"},
        {"%lld", "%lld", L"%ld"}, {"%#-x", "%#-x", L"%-x"}, {"%0-5d", "%0-5d", L"%-5d"},
        {"%lt", "%lt", L"%t"},    {"%ll", "%ll", L"%l"},    {"%.y", "%.y", L"%y"},
    };
    for (const auto& c : cases) {
        const std::string format = std::string(c.format) + "|%d";
        EXPECT_EQ(Ours(format.c_str(), 7), std::string(c.narrow) + "|7") << c.format;
        const std::wstring wformat = Widen(format);
        EXPECT_EQ(OursWide(wformat.c_str(), 7), std::wstring(c.wide) + L"|7") << c.format;
    }
    // A '%' reread as format text starts a directive of its own.
    EXPECT_EQ(Ours("%5%d", 9), "%59");
    EXPECT_EQ(OursWide(L"%5%d", 9), L"%%d");
}

TEST(FormatDivergence, FormatEnds) {
    EXPECT_EQ(Ours("abc%", 1), "abc");
    // A directive cut off by the end follows the echo rule, '%' and the last character in narrow
    // text and '%' alone in wide, but a lone '%' at the end disappears.
    EXPECT_EQ(Ours("abc%5", 1), "abc%5");
    EXPECT_EQ(Ours("abc%l", 1), "abc%l");
    EXPECT_EQ(Ours("abc%-", 1), "abc%-");
    EXPECT_EQ(OursWide(L"abc%", 1), L"abc");
    EXPECT_EQ(OursWide(L"abc%5", 1), L"abc%");
    EXPECT_EQ(Ours("%%d", 1), "%d");
    EXPECT_EQ(Ours("", 1), "");
}
