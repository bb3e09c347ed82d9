/*
 * Checks the integer parsers of KFStringRoutines in narrow and wide form, and StrToDouble. Tables
 * of edge cases fix the rules on length, base, sign and range, and random values are then compared
 * with the C library. The integer parsers answer 0 for any text they refuse, so a result of 0
 * alone does not tell a refusal from a real zero. StrToDouble reports success separately from the
 * value it stores.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "Cmn/Base/KFStringRoutines.h"
#include "WideText.h"

using KestrinFramework::KFStringRoutines;

namespace {

// A length of 0 means that the parser finds the end of the text itself. The expected value is a
// long long so that one type holds the results of all four integer parsers.
struct ParseCase {
    std::string text;
    size_t length;
    unsigned char base;
    long long expected;
};

// Every integer case runs through the narrow and the wide parser.
template <typename Parse>
void ExpectBothForms(const ParseCase& c, Parse parse) {
    // The length counts characters, not bytes, so the same number serves both forms.
    const std::wstring wide = Widen(c.text);
    EXPECT_EQ(parse(c.text.c_str(), c.length, c.base), c.expected)
        << "narrow \"" << c.text << "\" length " << c.length << " base " << int(c.base);
    EXPECT_EQ(parse(wide.c_str(), c.length, c.base), c.expected)
        << "wide \"" << c.text << "\" length " << c.length << " base " << int(c.base);
}

// Takes the lowest digit first and puts each new one in front: 31 in base 16 gives 'f', then '1',
// so "1f". The do loop runs at least once, which makes 0 come out as "0" and not as an empty
// string. The digit set allows bases up to 16.
std::string Digits(unsigned long long value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), set[value % base]);
        value /= base;
    } while (value != 0);
    return out;
}

// Exactly as long as the limit for length 0. With one zero removed, a digit added at the end is
// the 1000th character and is still read; after all 1000 zeros it is the 1001st and is not.
const std::string kThousandZeros(1000, '0');

TEST(NumberParsing, UInt32EdgeCases) {
    // The unsigned parser stops at 2147483647, the signed maximum. 4294967297 would wrap to 1 in
    // 32 bits, so its 0 shows that overflow is detected. A "0x" prefix is skipped in base 16 only
    // and does not count towards the length: "0x1F:" with length 2 reads "1F", 31. A length beyond
    // the end of the text does no harm, as "12" with length 5 shows.
    const ParseCase cases[] = {
        {"123", 0, 10, 123},
        {"12a", 0, 10, 0},
        {"12a", 2, 10, 12},
        {"12", 1, 10, 1},
        {"", 0, 10, 0},
        {" 5", 0, 10, 0},
        {"5 ", 0, 10, 0},
        {"+5", 0, 10, 0},
        {"-5", 0, 10, 0},
        {"0x1F", 0, 16, 31},
        {"0X1f", 0, 16, 31},
        {"1f", 0, 16, 31},
        {"0x", 0, 16, 0},
        {"0x1F:", 2, 16, 31},
        {"0x1F", 0, 10, 0},
        {"2147483647", 0, 10, 2147483647},
        {"2147483648", 0, 10, 0},
        {"4294967295", 0, 10, 0},
        {"4294967297", 0, 10, 0},
        {"9999999999", 0, 10, 0},
        {"7fffffff", 0, 16, 0x7fffffff},
        {"80000000", 0, 16, 0},
        {"100000001", 0, 16, 0},
        {"123", 0, 0, 0},
        {"123", 0, 17, 0},
        {"000", 0, 1, 0},
        {"1", 0, 1, 0},
        {"1012", 0, 2, 0},
        {"1011", 0, 2, 11},
        {"777", 0, 8, 511},
        {"8", 0, 8, 0},
        {"g", 0, 16, 0},
        // Length 0 stops after 1000 characters; an explicit length reads further.
        {kThousandZeros.substr(1) + "7", 0, 10, 7},
        {kThousandZeros + "7", 0, 10, 0},
        {kThousandZeros + "7", 1001, 10, 7},
        {"12", 5, 10, 12},
    };
    for (const ParseCase& c : cases) {
        // The auto parameter lets one lambda take both char and wchar_t text, and overload
        // resolution then picks the matching parser.
        ExpectBothForms(c, [](auto text, size_t length, unsigned char base) {
            return static_cast<long long>(KFStringRoutines::StrToUInt32(text, length, base));
        });
    }
}

TEST(NumberParsing, SInt32EdgeCases) {
    // The limit is on the magnitude, so -2147483648 is refused although an int32 could hold it. An
    // explicit length includes the sign: "-12a" with length 3 reads "-12". The 1000-character
    // limit for length 0 does not: a minus, 999 zeros and a 5 still give -5.
    const ParseCase cases[] = {
        {"-42", 0, 10, -42},
        {"42", 0, 10, 42},
        {"-", 1, 10, 0},
        {"-", 0, 10, 0},
        {"--1", 0, 10, 0},
        {"+1", 0, 10, 0},
        {"-12a", 3, 10, -12},
        {"-0x10", 0, 16, -16},
        {"-2147483647", 0, 10, -2147483647},
        {"-2147483648", 0, 10, 0},
        {"2147483648", 0, 10, 0},
        {"-9999999999", 0, 10, 0},
        {"-" + kThousandZeros + "5", 0, 10, 0},
        {"-" + kThousandZeros.substr(1) + "5", 0, 10, -5},
    };
    for (const ParseCase& c : cases) {
        ExpectBothForms(c, [](auto text, size_t length, unsigned char base) {
            return static_cast<long long>(KFStringRoutines::StrToSInt32(text, length, base));
        });
    }
}

TEST(NumberParsing, SixtyFourBitLimits) {
    // The unsigned 64-bit parser also stops at the signed maximum, so the cast to long long below
    // loses nothing. 18446744073709551617 is 2^64 + 1 and would come out as 1 if the sum were
    // allowed to wrap.
    const ParseCase unsignedCases[] = {
        {"9223372036854775807", 0, 10, 9223372036854775807LL},
        {"9223372036854775808", 0, 10, 0},
        {"18446744073709551615", 0, 10, 0},
        {"18446744073709551617", 0, 10, 0},
        {"99999999999999999999", 0, 10, 0},
        {"0x7FFFFFFFFFFFFFFF", 0, 16, 9223372036854775807LL},
        {"4294967296", 0, 10, 4294967296LL},
        {"-1", 0, 10, 0},
    };
    for (const ParseCase& c : unsignedCases) {
        ExpectBothForms(c, [](auto text, size_t length, unsigned char base) {
            return static_cast<long long>(KFStringRoutines::StrToUInt64(text, length, base));
        });
    }
    const ParseCase signedCases[] = {
        {"-9223372036854775807", 0, 10, -9223372036854775807LL},
        {"-9223372036854775808", 0, 10, 0},
        {"9223372036854775807", 0, 10, 9223372036854775807LL},
        {"-18446744073709551617", 0, 10, 0},
        {"-", 1, 10, 0},
    };
    for (const ParseCase& c : signedCases) {
        ExpectBothForms(c, [](auto text, size_t length, unsigned char base) {
            return static_cast<long long>(KFStringRoutines::StrToSInt64(text, length, base));
        });
    }
    // The casts choose the narrow or the wide overload, which a bare nullptr could not do. A null
    // text counts as refused and gives 0.
    EXPECT_EQ(KFStringRoutines::StrToUInt32(static_cast<const char*>(nullptr), 0, 10), 0u);
    EXPECT_EQ(KFStringRoutines::StrToSInt64(static_cast<const wchar_t*>(nullptr), 0, 10), 0);
}

// Random values in every base 2-16 checked against the C library; values past the limit must give 0.
TEST(NumberParsing, AgreesWithStrtoulInsideTheRange) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20261227);
    for (unsigned base = 2; base <= 16; ++base) {
        for (int i = 0; i < 300; ++i) {
            // Picks a width of 1 to 64 bits first, so that small values turn up as often as large
            // ones; plain 64-bit values would almost never fit in 32 bits. The shift is then 0 to
            // 63, never 64, which would be undefined.
            const int bits = 1 + static_cast<int>(random() % 64);
            const unsigned long long value = random() >> (64 - bits);
            const std::string text = Digits(value, base, i % 2 == 0);
            const std::wstring wide = Widen(text);
            const auto b = static_cast<unsigned char>(base);

            // strtoull sets errno on overflow but does not clear it on success, so an old value
            // would fail the check below.
            errno = 0;
            const unsigned long long reference = std::strtoull(text.c_str(), nullptr, static_cast<int>(base));
            ASSERT_EQ(errno, 0) << text;
            // Past the limit the parsers must give 0, where the C library would still return the
            // value.
            const unsigned long long want32 = reference <= INT32_MAX ? reference : 0;
            const unsigned long long want64 = reference <= INT64_MAX ? reference : 0;
            EXPECT_EQ(KFStringRoutines::StrToUInt32(text.c_str(), 0, b), want32) << text << " base " << base;
            EXPECT_EQ(KFStringRoutines::StrToUInt32(wide.c_str(), 0, b), want32) << text << " base " << base;
            EXPECT_EQ(KFStringRoutines::StrToUInt64(text.c_str(), 0, b), want64) << text << " base " << base;
            EXPECT_EQ(KFStringRoutines::StrToUInt64(wide.c_str(), 0, b), want64) << text << " base " << base;

            const std::string negative = "-" + text;
            const long long signedReference = std::strtoll(negative.c_str(), nullptr, static_cast<int>(base));
            // Judged by the magnitude, as the parser does, so the most negative value is expected
            // to give 0. It also drops the results that strtoll clamped because they were out of
            // range.
            const long long wantS32 = reference <= INT32_MAX ? signedReference : 0;
            const long long wantS64 = reference <= INT64_MAX ? signedReference : 0;
            EXPECT_EQ(KFStringRoutines::StrToSInt32(negative.c_str(), 0, b), wantS32) << negative;
            EXPECT_EQ(KFStringRoutines::StrToSInt64(Widen(negative).c_str(), 0, b), wantS64) << negative;
        }
    }
}

TEST(NumberParsing, StrToDouble) {
    struct DoubleCase {
        const char* text;
        double stored;
        bool ok;
    };
    // Text after the number is ignored, so "1.5e3x" gives 1500, and "0x1p4" is 1 times 2 to the
    // 4th, 16. An infinite result is reported as a failure but still stored, while "1e-999"
    // shrinks to 0 and counts as success.
    const DoubleCase cases[] = {
        {"1.5e3x", 1500.0, true},   {"abc", 0.0, false},          {"", 0.0, false},
        {"1e999", HUGE_VAL, false}, {"-1e999", -HUGE_VAL, false}, {"  -2.5", -2.5, true},
        {"0x1p4", 16.0, true},      {"inf", HUGE_VAL, false},     {"1e-999", 0.0, true},
    };
    for (const DoubleCase& c : cases) {
        // A start value that no case expects shows that the parser writes its result on failure
        // too.
        double value = 42.0;
        EXPECT_EQ(KFStringRoutines::StrToDouble(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.stored) << c.text;
    }
    double value = 1.0;
    EXPECT_TRUE(KFStringRoutines::StrToDouble("nan", value));
    // NaN is not equal to itself, so it cannot go in the table above, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(value));
    EXPECT_FALSE(KFStringRoutines::StrToDouble(nullptr, value));
}

}  // namespace
