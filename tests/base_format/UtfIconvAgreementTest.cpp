// The UTF conversions against glibc's iconv: the same text for everything iconv takes, a failure for
// everything it rejects (overlong forms, surrogates, values past U+10FFFF, truncated sequences).

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Cmn/Base/ConvertUTF.h"
#include "Cmn/Base/KFStringConversion.h"
#include "IconvReference.h"

using namespace ConversionTest;
using KestrinFramework::KFStringConversion;
using KestrinFramework::TKFString;

namespace {

// Compares Utf82WString with iconv for one byte sequence without NULs.
void CheckUtf8ToWide(IconvReference& ref, const std::string& utf8) {
    // A failed ASSERT returns from this helper only, so the calling loops carry on with their next
    // sequence.
    std::string expected;
    const bool legal = ref.convert(utf8, expected);
    // The old text shows that a call replaces the contents, and that a failure empties them
    // instead of leaving them behind.
    TKFString<wchar_t> out(L"previous");
    const bool ok = KFStringConversion::Utf82WString(out, utf8.data(), utf8.size());
    ASSERT_EQ(ok, legal) << testing::PrintToString(utf8);
    if (ok) {
        // The comparison is on raw bytes, since iconv delivers its UTF-32 output as a byte string.
        ASSERT_EQ(AsBytes(out.c_str(), out.length()), expected) << testing::PrintToString(utf8);
    } else {
        ASSERT_TRUE(out.isEmpty());
    }
}

// Encodes one code point by splitting it into groups of six bits, the lead byte taking what
// remains. U+20AC gives 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC. Nothing is
// checked here, so the caller must keep surrogates and values past U+10FFFF out.
std::string Utf8Of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Draws a code point that is neither zero nor a surrogate. The upper limit is chosen first, which
// gives short encodings a fair share; one even draw over the whole range would yield mostly
// four-byte sequences.
uint32_t RandomScalar(std::mt19937& rng) {
    static const uint32_t kLimits[] = {0x80, 0x800, 0x10000, 0x110000};
    for (;;) {
        const uint32_t cp = std::uniform_int_distribution<uint32_t>(1, kLimits[rng() % 4] - 1)(rng);
        // Surrogates have no legal UTF-8 form, so such a draw is repeated.
        if (cp < 0xD800 || cp > 0xDFFF) return cp;
    }
}

}  // namespace

TEST(UtfIconvAgreement, Utf8ToWideOverLeadAndFollowingBytes) {
    IconvReference ref(HostUtf32(), "UTF-8");
    ASSERT_TRUE(ref.ok());
    // The first six are continuation bytes at the edges of the ranges that some lead bytes
    // restrict; 0x41 and 0xC0 cannot continue a sequence.
    const unsigned char tails[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0x41, 0xC0};
    for (unsigned lead = 1; lead < 256; ++lead) {
        CheckUtf8ToWide(ref, std::string(1, static_cast<char>(lead)));
        for (unsigned second = 1; second < 256; ++second) {
            std::string s{static_cast<char>(lead), static_cast<char>(second)};
            CheckUtf8ToWide(ref, s);
            // Bytes below 0xC0 start no multi-byte sequence, so two bytes are enough for them.
            if (lead < 0xC0) continue;
            for (unsigned char third : tails) {
                CheckUtf8ToWide(ref, s + static_cast<char>(third));
                // Leads below 0xF0 need at most three bytes; a fourth is tried only from here up.
                if (lead < 0xF0) continue;
                for (unsigned char fourth : tails)
                    CheckUtf8ToWide(ref, s + static_cast<char>(third) + static_cast<char>(fourth));
            }
        }
    }
}

TEST(UtfIconvAgreement, Utf8ToWideOfMixedAndDamagedTexts) {
    IconvReference ref(HostUtf32(), "UTF-8");
    ASSERT_TRUE(ref.ok());
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) s += Utf8Of(RandomScalar(rng));
        CheckUtf8ToWide(ref, s);
        std::string damaged = s;
        // The new byte is 1 to 255, never NUL. The damaged text may still be legal by chance,
        // which is why iconv decides what to expect.
        damaged[rng() % damaged.size()] = static_cast<char>(1 + rng() % 255);
        CheckUtf8ToWide(ref, damaged);
        // If the text was a single one-byte character, this checks the empty text.
        CheckUtf8ToWide(ref, s.substr(0, s.size() - 1));  // may cut a sequence
    }
}

TEST(UtfIconvAgreement, WideToUtf8OverAllCodePoints) {
    // The target encoding comes first and the source second, so this reference turns wide text
    // into UTF-8.
    IconvReference ref("UTF-8", HostUtf32());
    ASSERT_TRUE(ref.ok());
    TKFString<char> out;
    std::string expected;
    // Blocks of 256 code points at once; the surrogate blocks and values past U+10FFFF one by one.
    for (uint32_t block = 0; block < 0x110000; block += 0x100) {
        std::vector<wchar_t> units;
        for (uint32_t cp = block; cp < block + 0x100; ++cp) {
            // U+0000 is left out because the result is read through c_str(), which would end
            // there; the first block thus has 255 units.
            if (cp != 0) units.push_back(static_cast<wchar_t>(cp));
        }
        if (block >= 0xD800 && block <= 0xDFFF) {
            // A whole block would fail at its first unit and say nothing about the others, so each
            // surrogate has to fail by itself.
            for (wchar_t w : units) {
                ASSERT_FALSE(ref.convert(AsBytes(&w, 1), expected));
                ASSERT_FALSE(KFStringConversion::Wide2Utf8String(out, &w, 1)) << std::hex << w;
                ASSERT_TRUE(out.isEmpty());
            }
            continue;
        }
        ASSERT_TRUE(ref.convert(AsBytes(units.data(), units.size()), expected));
        ASSERT_TRUE(KFStringConversion::Wide2Utf8String(out, units.data(), units.size()));
        ASSERT_EQ(std::string(out.c_str()), expected) << std::hex << block;
    }
    for (uint32_t cp : {0x110000u, 0x1FFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        // The letter in front converts without trouble, so an empty result shows that a failure
        // also discards the part already converted.
        const wchar_t w[] = {L'a', static_cast<wchar_t>(cp), L'b'};
        EXPECT_FALSE(ref.convert(AsBytes(w, 3), expected));
        out = "previous";
        EXPECT_FALSE(KFStringConversion::Wide2Utf8String(out, w, 3)) << std::hex << cp;
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(UtfIconvAgreement, Utf16ToUtf8) {
    IconvReference ref("UTF-8", HostUtf16());
    ASSERT_TRUE(ref.ok());
    TKFString<char> out;
    std::string expected;
    auto check = [&](const std::vector<uint16_t>& units) {
        // Utf162Utf8 takes bytes and a byte count, not units: two units are passed as a length of
        // 4.
        const std::string bytes = AsBytes(units.data(), units.size());
        const bool legal = ref.convert(bytes, expected);
        out = "previous";
        const bool ok = KFStringConversion::Utf162Utf8(
            out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_EQ(ok, legal) << testing::PrintToString(units);
        // After a rejected text the output must be empty, with "previous" gone as well.
        ASSERT_EQ(std::string(out.c_str()), legal ? expected : std::string())
            << testing::PrintToString(units);
        if (ok) {
            // The buffer has to fit exactly, with one place for the terminator: "A" gives a
            // capacity of 2.
            ASSERT_EQ(out.capacity(), expected.empty() ? 0 : expected.size() + 1);
        }
    };
    // Every nonzero unit alone, which includes each surrogate without its partner.
    for (uint32_t u = 1; u < 0x10000; ++u) check({static_cast<uint16_t>(u)});
    const uint16_t highs[] = {0xD800, 0xD83D, 0xDBFF};
    // The first three complete a pair with any of the highs. The rest leave the high surrogate
    // unpaired, 0xD800 being a second high one.
    const uint16_t others[] = {0xDC00, 0xDE00, 0xDFFF, 0x0041, 0xD800, 0xE000, 0xFFFF};
    for (uint16_t h : highs) {
        for (uint16_t o : others) {
            check({h, o});
            // In reverse order a low surrogate comes first, which is illegal even though both
            // halves are present.
            check({o, h});
            check({0x0041, h, o, 0x4E00});
        }
    }
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint16_t> units;
        const int n = 1 + static_cast<int>(rng() % 10);
        // Units run from 1 to 0xFFFF, and about one in 32 is a surrogate, so both legal and broken
        // texts turn up.
        for (int k = 0; k < n; ++k) units.push_back(static_cast<uint16_t>(1 + rng() % 0xFFFF));
        check(units);
    }
}

// The global routines on their own, each direction against iconv over random texts.
TEST(UtfIconvAgreement, UnicodeRoutinesBetweenAllForms) {
    // Three references give each step its own expected bytes: UTF-8 to UTF-16, that UTF-16 to
    // UTF-32, and the scalars straight to UTF-16.
    IconvReference to16(HostUtf16(), "UTF-8"), to32From16(HostUtf32(), HostUtf16()),
        to16From32(HostUtf16(), HostUtf32());
    ASSERT_TRUE(to16.ok() && to32From16.ok() && to16From32.ok());
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<UTF32> scalars;
        std::string utf8;
        const int n = 1 + static_cast<int>(rng() % 10);
        for (int k = 0; k < n; ++k) {
            scalars.push_back(RandomScalar(rng));
            utf8 += Utf8Of(scalars.back());
        }
        std::string expected16, expected32, again16;
        ASSERT_TRUE(to16.convert(utf8, expected16));
        ASSERT_TRUE(to32From16.convert(expected16, expected32));
        ASSERT_TRUE(to16From32.convert(AsBytes(scalars.data(), scalars.size()), again16));

        // A text has at most 10 code points, so at most 20 UTF-16 units or 40 UTF-8 bytes; 64 is
        // enough for each buffer here.
        UTF16 units[64];
        const UTF8* s8 = reinterpret_cast<const UTF8*>(utf8.data());
        UTF16* t16 = units;
        ASSERT_EQ(ConvertUTF8toUTF16(&s8, s8 + utf8.size(), &t16, units + 64, strictConversion),
                  conversionOK);
        ASSERT_EQ(AsBytes(units, t16 - units), expected16);

        UTF32 wide[64];
        const UTF16* s16 = units;
        UTF32* t32 = wide;
        // The input is what the previous conversion wrote, up to t16, so the steps form a chain
        // and must stay in this order.
        ASSERT_EQ(ConvertUTF16toUTF32(&s16, t16, &t32, wide + 64, strictConversion), conversionOK);
        ASSERT_EQ(AsBytes(wide, t32 - wide), expected32);

        UTF16 back[64];
        const UTF32* from32 = scalars.data();
        UTF16* b16 = back;
        ASSERT_EQ(ConvertUTF32toUTF16(&from32, from32 + scalars.size(), &b16, back + 64, strictConversion),
                  conversionOK);
        ASSERT_EQ(AsBytes(back, b16 - back), again16);

        UTF8 bytes[64];
        const UTF32* s32 = wide;
        UTF8* t8 = bytes;
        ASSERT_EQ(ConvertUTF32toUTF8(&s32, t32, &t8, bytes + 64, strictConversion), conversionOK);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(bytes), t8 - bytes), utf8);
        const UTF8* again8 = bytes;
        // The wide buffer is reused as a target; this works only because the conversion to UTF-8
        // has already read it.
        UTF32* r32 = wide;
        ASSERT_EQ(ConvertUTF8toUTF32(&again8, t8, &r32, wide + 64, strictConversion), conversionOK);
        // The round trip has to end with the code points it started from.
        ASSERT_EQ(std::vector<UTF32>(wide, r32), scalars);
    }
}
