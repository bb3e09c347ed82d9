// The locale conversions, the UTF string forms' sizing, trimming of device values, and numbers and
// byte buffers to text.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "Cmn/Base/KFStringConversion.h"

using KestrinFramework::KFStringConversion;
using KestrinFramework::TKFString;

namespace {

// Runs a test body under one LC_CTYPE locale and puts the previous one back.
class LocaleScope {
public:
    // With a null name setlocale only reports the current locale. Its result may be overwritten by
    // the next setlocale call, so it is copied into a string before the body switches.
    explicit LocaleScope(const char* name) : previous_(setlocale(LC_CTYPE, nullptr)) {
        // False when the system lacks the locale; the old one then stays in force, so a test must
        // check ok() before relying on the new one.
        ok_ = setlocale(LC_CTYPE, name) != nullptr;
    }
    ~LocaleScope() { setlocale(LC_CTYPE, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

}  // namespace

TEST(LocaleConversion, NarrowToWideUnderUtf8Locale) {
    LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    TKFString<wchar_t> out(L"old");
    EXPECT_TRUE(KFStringConversion::Ansi2WString(out, "a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_TRUE(out == L"a\u00e9\u20ac");
    // Six bytes became three characters, and the capacity is those three plus the terminator, not
    // an estimate from the byte count.
    EXPECT_EQ(out.capacity(), 4u);

    // A length without a terminator in it converts just those bytes; an earlier NUL ends the text.
    EXPECT_TRUE(KFStringConversion::Ansi2WString(out, "abcdef", 3));
    EXPECT_TRUE(out == L"abc");
    EXPECT_TRUE(KFStringConversion::Ansi2WString(out, "ab\0cd", 5));
    EXPECT_TRUE(out == L"ab");

    // Failures leave the text as it was.
    EXPECT_FALSE(KFStringConversion::Ansi2WString(out, ""));
    EXPECT_FALSE(KFStringConversion::Ansi2WString(out, "\xC3(", 3));
    // An explicit length of 0 is a failure here, whereas Utf82WString accepts it and gives an
    // empty text.
    EXPECT_FALSE(KFStringConversion::Ansi2WString(out, "abc", 0));
    EXPECT_FALSE(KFStringConversion::Ansi2WString(out, nullptr));
    EXPECT_FALSE(KFStringConversion::Ansi2WString(out, "\xE2\x82", 2));  // cut inside a sequence
    EXPECT_TRUE(out == L"ab");
    // The raw conversion reports failure as size_t(-1), so a caller has to test for that value
    // before using the result as a length.
    EXPECT_EQ(KFStringConversion::Ansi2Wide(nullptr, "x", 0), static_cast<size_t>(-1));
    EXPECT_EQ(KFStringConversion::Ansi2Wide(nullptr, nullptr, 4), static_cast<size_t>(-1));
}

TEST(LocaleConversion, WideToNarrow) {
    TKFString<char> out("old");
    {
        LocaleScope locale("C.UTF-8");
        ASSERT_TRUE(locale.ok());
        EXPECT_TRUE(KFStringConversion::Wide2AString(out, L"x\u20ac"));
        EXPECT_TRUE(out == "x\xE2\x82\xAC");
        // An empty wide text counts as a failure, just like a null one, and neither touches the
        // output.
        EXPECT_FALSE(KFStringConversion::Wide2AString(out, L""));
        EXPECT_FALSE(KFStringConversion::Wide2AString(out, nullptr));
        EXPECT_TRUE(out == "x\xE2\x82\xAC");
    }
    LocaleScope plain("C");
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(KFStringConversion::Wide2AString(out, L"plain"));
    EXPECT_TRUE(out == "plain");
    EXPECT_FALSE(KFStringConversion::Wide2AString(out, L"\u20ac"));  // not representable in "C"
    EXPECT_TRUE(out == "plain");
    EXPECT_EQ(KFStringConversion::Wide2Ansi(nullptr, L"x", 0), static_cast<size_t>(-1));
}

TEST(UtfStringConversion, OutputHoldsExactlyTheNewText) {
    TKFString<wchar_t> wide(L"a much longer previous text");
    EXPECT_TRUE(KFStringConversion::Utf82WString(wide, "A\xC3\xA9"));
    EXPECT_TRUE(wide == L"A\u00e9");
    // C0 80 is an overlong form of NUL, which UTF-8 forbids. Unlike the locale conversions, a
    // failure here empties the output.
    EXPECT_FALSE(KFStringConversion::Utf82WString(wide, "\xC0\x80"));
    EXPECT_TRUE(wide.isEmpty());
    // The length of 0 wins over the text "ab": the call succeeds and the result is empty.
    EXPECT_TRUE(KFStringConversion::Utf82WString(wide, "ab", 0));
    EXPECT_TRUE(wide.isEmpty());

    TKFString<char> narrow("a much longer previous text");
    EXPECT_TRUE(KFStringConversion::Wide2Utf8String(narrow, L"\u20ac"));
    EXPECT_TRUE(narrow == "\xE2\x82\xAC");
    // U+10FFFF is the highest code point and needs the longest UTF-8 form, four bytes. The length
    // of 1 counts wide characters, so this relies on a 32-bit wchar_t.
    EXPECT_TRUE(KFStringConversion::Wide2Utf8String(narrow, L"\U0010FFFF", 1));
    EXPECT_TRUE(narrow == "\xF4\x8F\xBF\xBF");
}

// Valid UTF-16 whose UTF-8 form is longer than its byte count must convert.
TEST(UtfStringConversion, Utf16WithLongUtf8Forms) {
    // One unit of two bytes becomes three bytes of UTF-8, so the input's byte count is too small a
    // size for the output.
    const uint16_t one[] = {0x4E00};
    const uint16_t two[] = {0x0041, 0x4E00};
    // Ten bytes grow to thirteen: three units of three bytes each, then the surrogate pair D83D
    // DE00, which is the single character U+1F600 in four bytes.
    const uint16_t many[] = {0xFFFF, 0x0800, 0x4E00, 0xD83D, 0xDE00};
    TKFString<char> out;
    EXPECT_TRUE(KFStringConversion::Utf162Utf8(out, reinterpret_cast<const unsigned char*>(one), 2));
    EXPECT_TRUE(out == "\xE4\xB8\x80");
    EXPECT_TRUE(KFStringConversion::Utf162Utf8(out, reinterpret_cast<const unsigned char*>(two), 4));
    EXPECT_TRUE(out == "A\xE4\xB8\x80");
    // One byte for 'A', three for U+4E00 and the terminator.
    EXPECT_EQ(out.capacity(), 5u);
    EXPECT_TRUE(KFStringConversion::Utf162Utf8(out, reinterpret_cast<const unsigned char*>(many), 10));
    EXPECT_TRUE(out == "\xEF\xBF\xBF\xE0\xA0\x80\xE4\xB8\x80\xF0\x9F\x98\x80");
    // An odd last byte is ignored; an odd address is fine.
    unsigned char shifted[6] = {0};
    // Starting at index 1 puts the 16-bit units at an odd offset. The length of 5 below covers
    // both units and one spare byte.
    memcpy(shifted + 1, two, 4);
    EXPECT_TRUE(KFStringConversion::Utf162Utf8(out, shifted + 1, 5));
    EXPECT_TRUE(out == "A\xE4\xB8\x80");
    // A single byte holds no whole unit, which counts as success with an empty result, not as a
    // failure.
    EXPECT_TRUE(KFStringConversion::Utf162Utf8(out, shifted + 1, 1));
    EXPECT_TRUE(out.isEmpty());
}

TEST(RefineString, TrimsBlanksTabsQuotesAndNuls) {
    struct Case {
        std::string in;
        const char* expected;
    };
    // Only the ends are trimmed, in any mix of blanks, tabs and double quotes, so the quote inside
    // " \"a \" b\" " stays. Single quotes and newlines are not trimmed.
    const Case cases[] = {
        {" \t\"value\" ", "value"},
        {"\"\"\"", ""},
        {"   ", ""},
        {"inner blanks stay", "inner blanks stay"},
        {"\t'single'\t", "'single'"},
        {"x", "x"},
        {"", ""},
        {" \"a \" b\" ", "a \" b"},
        {"\nnewline\n", "\nnewline\n"},
    };
    for (const auto& c : cases) {
        // Both overloads have to agree, the one taking a plain pointer and the one taking a string
        // object.
        EXPECT_TRUE(KFStringConversion::RefineString(c.in.c_str()) == c.expected) << c.in;
        EXPECT_TRUE(KFStringConversion::RefineString(TKFString<char>(c.in.c_str())) == c.expected) << c.in;
    }
    // With a length: NULs count as trimmed at the ends, and an inner NUL ends the value; a text
    // that begins with a NUL is empty.
    const char device[] = "\" MODEL \0\0\0";
    // The -1 drops only the literal's own terminator, so the three written NULs lie inside the
    // length and have to be trimmed along with the blank before them.
    EXPECT_TRUE(KFStringConversion::RefineString(device, sizeof(device) - 1) == "MODEL");
    const char emptyField[] = "\0MODEL";
    EXPECT_TRUE(KFStringConversion::RefineString(emptyField, sizeof(emptyField) - 1).isEmpty());
    const char inner[] = " AB\0CD ";
    // The leading blank goes first, then the value ends at the inner NUL, so "CD" is lost.
    EXPECT_TRUE(KFStringConversion::RefineString(inner, sizeof(inner) - 1) == "AB");
    EXPECT_TRUE(KFStringConversion::RefineString("abcdef", 3) == "abc");
    EXPECT_TRUE(KFStringConversion::RefineString(nullptr).isEmpty());
    EXPECT_TRUE(KFStringConversion::RefineString(nullptr, 5).isEmpty());
    // The result is sized for the trimmed text: two characters and the terminator, not the six
    // characters of the input.
    EXPECT_EQ(KFStringConversion::RefineString("  ab  ").capacity(), 3u);
}

TEST(NumberText, DecimalForms) {
    using L32 = std::numeric_limits<int32_t>;
    using L64 = std::numeric_limits<int64_t>;
    // The minimum is the case to watch: its magnitude is one more than the maximum, so it cannot
    // be negated within its own type. std::to_string serves as the independent reference.
    for (int32_t v : {0, 1, -1, 42, -42, L32::max(), L32::min()}) {
        EXPECT_TRUE(KFStringConversion::SInt32ToAString(v) == std::to_string(v).c_str()) << v;
        EXPECT_TRUE(KFStringConversion::SInt32ToWString(v) == std::to_wstring(v).c_str()) << v;
    }
    for (uint32_t v : {0u, 7u, 4294967295u}) {
        EXPECT_TRUE(KFStringConversion::UInt32ToAString(v) == std::to_string(v).c_str()) << v;
        EXPECT_TRUE(KFStringConversion::UInt32ToWString(v) == std::to_wstring(v).c_str()) << v;
    }
    for (int64_t v : {int64_t(0), int64_t(-5000000000), L64::max(), L64::min()}) {
        EXPECT_TRUE(KFStringConversion::SInt64ToAString(v) == std::to_string(v).c_str()) << v;
        EXPECT_TRUE(KFStringConversion::SInt64ToWString(v) == std::to_wstring(v).c_str()) << v;
    }
    for (uint64_t v : {uint64_t(0), uint64_t(10), std::numeric_limits<uint64_t>::max()}) {
        EXPECT_TRUE(KFStringConversion::UInt64ToAString(v) == std::to_string(v).c_str()) << v;
        EXPECT_TRUE(KFStringConversion::UInt64ToWString(v) == std::to_wstring(v).c_str()) << v;
    }
    // Even zero has one digit, which with the terminator makes 2.
    EXPECT_EQ(KFStringConversion::UInt64ToAString(0).capacity(), 2u);
}

TEST(NumberText, ByteBuffers) {
    const unsigned char bytes[] = {0x00, 0x1F, 0xAB, 0xFF, 0x80};
    // Each byte gives exactly two uppercase digits, so the leading zeros of 0x00 and 0x1F are
    // kept.
    EXPECT_TRUE(KFStringConversion::ByteBufferToAString(bytes, 3) == "001FAB");
    EXPECT_TRUE(KFStringConversion::ByteBufferToWString(bytes, 5) == L"001FABFF80");
    // Five bytes take ten digits and the terminator.
    EXPECT_EQ(KFStringConversion::ByteBufferToAString(bytes, 5).capacity(), 11u);
    EXPECT_TRUE(KFStringConversion::ByteBufferToAString(bytes, 0).isEmpty());
    // A null buffer gives an empty text even when the length says there are bytes to read.
    EXPECT_TRUE(KFStringConversion::ByteBufferToAString(nullptr, 3).isEmpty());
    EXPECT_TRUE(KFStringConversion::ByteBufferToWString(nullptr, 3).isEmpty());
}
