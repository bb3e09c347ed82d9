// Result codes and where the routines leave their pointers, and the legality of UTF-8 sequences by
// lead and second byte against iconv.

#include <gtest/gtest.h>

#include <string>

#include "Cmn/Base/ConvertUTF.h"
#include "IconvReference.h"

using namespace ConversionTest;

namespace {

// Exercises the pointer-based ConvertUTF routines, which advance the caller's source and target
// pointers and return a result code. The tests check the code together with both end positions,
// because a caller resumes or reports an error from where the pointers stopped. Small fixed
// buffers provoke the full-target cases, and the strict and lenient flags are run on the same
// input to show where they part. The legality check is compared with iconv for every pair of lead
// and second byte, then with a table of hand-picked sequences.
struct Utf8Run {
    ConversionResult result;
    size_t sourceConsumed;
    std::u32string produced;
};

// targetRoom counts UTF32 units and must not exceed 16, the size of the local buffer, since the
// end pointer is formed from it unchecked.
Utf8Run RunUtf8ToUtf32(const std::string& in, size_t targetRoom, ConversionFlags flags = strictConversion) {
    UTF32 target[16] = {};
    const UTF8* source = reinterpret_cast<const UTF8*>(in.data());
    UTF32* out = target;
    Utf8Run r;
    r.result = ConvertUTF8toUTF32(&source, source + in.size(), &out, target + targetRoom, flags);
    r.sourceConsumed = static_cast<size_t>(source - reinterpret_cast<const UTF8*>(in.data()));
    // Only the units before the final position of out are taken, so a failed run still shows what
    // it converted before stopping.
    r.produced.assign(reinterpret_cast<char32_t*>(target), reinterpret_cast<char32_t*>(out));
    return r;
}

}  // namespace

TEST(UnicodeRoutines, Utf8ToUtf32ResultsAndPositions) {
    struct Case {
        std::string in;
        size_t room;
        ConversionResult result;
        size_t consumed;
        std::u32string produced;
    };
    const Case cases[] = {
        {"A\xC3\xA9", 8, conversionOK, 3, U"A\u00e9"},
        {"A\xE2\x82", 8, sourceExhausted, 1, U"A"},      // ends inside a sequence: on its first unit
        {"AB\xC0\x80", 8, sourceIllegal, 2, U"AB"},      // overlong
        {"A\x80", 8, sourceIllegal, 1, U"A"},            // lone continuation byte
        {"\xED\xA0\x80", 8, sourceIllegal, 0, U""},      // surrogate
        {"\xF4\x90\x80\x80", 8, sourceIllegal, 0, U""},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", 8, sourceIllegal, 0, U""},
        {"ab\xF0\x9F\x98\x80", 2, targetExhausted, 2, U"ab"},  // full target: on the first unconverted unit
        {"", 8, conversionOK, 0, U""},
    };
    for (const auto& c : cases) {
        const Utf8Run r = RunUtf8ToUtf32(c.in, c.room);
        EXPECT_EQ(r.result, c.result) << testing::PrintToString(c.in);
        EXPECT_EQ(r.sourceConsumed, c.consumed) << testing::PrintToString(c.in);
        EXPECT_TRUE(r.produced == c.produced) << testing::PrintToString(c.in);
    }
}

TEST(UnicodeRoutines, Utf32SourcesPastTheLastCodePointBecomeReplacementAndGoOn) {
    // 0x110000 is one past the last code point, with a valid letter on each side to show whether
    // conversion goes on after it.
    const UTF32 in[] = {0x41, 0x110000, 0x42};
    UTF8 bytes[16];
    const UTF32* s = in;
    UTF8* t = bytes;
    // The error is reported although the loop runs to the end: one byte for 0x41, three for U+FFFD
    // and one for 0x42.
    EXPECT_EQ(ConvertUTF32toUTF8(&s, in + 3, &t, bytes + 16, strictConversion), sourceIllegal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), t - bytes),
              "A\xEF\xBF\xBD"
              "B");
    EXPECT_EQ(s, in + 3);

    UTF16 units[8];
    s = in;
    UTF16* u = units;
    EXPECT_EQ(ConvertUTF32toUTF16(&s, in + 3, &u, units + 8, strictConversion), sourceIllegal);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(units), reinterpret_cast<char16_t*>(u)),
              u"A\uFFFDB");
}

TEST(UnicodeRoutines, SurrogatesStopStrictAndBecomeReplacementLenient) {
    const UTF32 in[] = {0x41, 0xDC00, 0x42};
    for (ConversionFlags flags : {strictConversion, lenientConversion}) {
        UTF8 bytes[16];
        const UTF32* s = in;
        UTF8* t = bytes;
        const ConversionResult r = ConvertUTF32toUTF8(&s, in + 3, &t, bytes + 16, flags);
        if (flags == strictConversion) {
            EXPECT_EQ(r, sourceIllegal);
            // Strict mode stops on the surrogate itself, with only the byte for 0x41 written.
            EXPECT_EQ(s, in + 1);
            EXPECT_EQ(t - bytes, 1);
        } else {
            EXPECT_EQ(r, conversionOK);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), t - bytes),
                      "A\xEF\xBF\xBD"
                      "B");
        }
    }
    // UTF-16: an unpaired low surrogate, and a high one at the very end (truncated, not illegal).
    const UTF16 lone[] = {0x41, 0xDC00};
    const UTF16 cut[] = {0x41, 0xD800};
    UTF32 out[4];
    const UTF16* s16 = lone;
    UTF32* t32 = out;
    EXPECT_EQ(ConvertUTF16toUTF32(&s16, lone + 2, &t32, out + 4, strictConversion), sourceIllegal);
    EXPECT_EQ(s16, lone + 1);
    // Both pointers were moved by the strict run, so they are set back before the lenient one.
    s16 = lone;
    t32 = out;
    EXPECT_EQ(ConvertUTF16toUTF32(&s16, lone + 2, &t32, out + 4, lenientConversion), conversionOK);
    EXPECT_EQ(out[1], 0xFFFDu);
    s16 = cut;
    t32 = out;
    // A following unit could still complete the pair, so the source stays on the high surrogate
    // and the result is sourceExhausted.
    EXPECT_EQ(ConvertUTF16toUTF32(&s16, cut + 2, &t32, out + 4, strictConversion), sourceExhausted);
    EXPECT_EQ(s16, cut + 1);
}

TEST(UnicodeRoutines, FullTargetsKeepTheUnconvertedCharacter) {
    // 0xD83D 0xDE00 is the pair for U+1F600, which takes four UTF-8 bytes. After "A" only three of
    // the four bytes in the buffer are free.
    const UTF16 pair[] = {0x41, 0xD83D, 0xDE00};
    UTF8 bytes[4];
    const UTF16* s = pair;
    UTF8* t = bytes;
    EXPECT_EQ(ConvertUTF16toUTF8(&s, pair + 3, &t, bytes + 4, strictConversion), targetExhausted);
    // The source goes back to the high surrogate, not between the halves, so a retry with more
    // room sees the whole pair.
    EXPECT_EQ(s, pair + 1);
    EXPECT_EQ(t, bytes + 1);

    const UTF32 astral[] = {0x1F600};
    UTF16 units[1];
    const UTF32* s32 = astral;
    UTF16* u = units;
    // U+1F600 needs two UTF-16 units and there is room for one; no lone high surrogate may be
    // written, and the source does not move.
    EXPECT_EQ(ConvertUTF32toUTF16(&s32, astral + 1, &u, units + 1, strictConversion), targetExhausted);
    EXPECT_EQ(s32, astral);

    const std::string utf8 = "\xF0\x9F\x98\x80";
    const UTF8* s8 = reinterpret_cast<const UTF8*>(utf8.data());
    u = units;
    // The end s8 + 4 is worked out before the call, so the routine moving s8 does not affect it.
    EXPECT_EQ(ConvertUTF8toUTF16(&s8, s8 + 4, &u, units + 1, strictConversion), targetExhausted);
    EXPECT_EQ(s8, reinterpret_cast<const UTF8*>(utf8.data()));
}

TEST(UnicodeRoutines, LegalSequencesByLeadAndSecondByte) {
    IconvReference ref(HostUtf32(), "UTF-8");
    ASSERT_TRUE(ref.ok());
    std::string ignored;
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned second = 0; second < 256; ++second) {
            // Later bytes are plain continuation bytes, so the first two decide.
            const UTF8 seq[6] = {static_cast<UTF8>(lead), static_cast<UTF8>(second), 0x80, 0xBF, 0x80, 0x80};
            // The length follows from the lead byte alone: 0xE2 gives 3. ASCII and continuation
            // bytes count as 1, so a lead of 0x80 is given to iconv by itself.
            const unsigned length = lead < 0xC0   ? 1
                                    : lead < 0xE0 ? 2
                                    : lead < 0xF0 ? 3
                                    : lead < 0xF8 ? 4
                                    : lead < 0xFC ? 5
                                                  : 6;
            // The explicit length keeps zero bytes in the string, which a lead or second byte of 0
            // would otherwise cut short.
            const bool expected =
                ref.convert(std::string(reinterpret_cast<const char*>(seq), length), ignored);
            // The end lies six bytes on, enough for the longest length above, so here only the
            // byte values can make a sequence illegal.
            ASSERT_EQ(static_cast<bool>(isLegalUTF8Sequence(seq, seq + 6)), expected)
                << std::hex << lead << " " << second;
            // The whole sequence must lie before the end.
            if (length > 1) {
                // With the end one byte short, even a sequence that iconv accepts must be refused.
                ASSERT_FALSE(isLegalUTF8Sequence(seq, seq + length - 1)) << std::hex << lead;
            }
        }
    }
}

TEST(UnicodeRoutines, LegalSequenceCases) {
    struct Case {
        std::string bytes;
        size_t end;
        bool legal;
    };
    const Case cases[] = {
        {"\xED\xA0\x80", 3, false},
        {"\xF4\x90\x80\x80", 4, false},
        {"\xF0\x9F\x98\x80", 4, true},
        {"\xE2\x82\xAC", 2, false},
        {"\xE2\x82\xAC", 3, true},
        {"\xE2\x82\x41", 3, false},
        {"\xF0\x9F\xC0\x80", 4, false},
        {"\xF0\x9F\x98\x7F", 4, false},
        {"A", 1, true},
        {"A", 0, false},
    };
    for (const auto& c : cases) {
        const UTF8* p = reinterpret_cast<const UTF8*>(c.bytes.data());
        // c.end is the number of bytes offered, not the length of the text: the three bytes E2 82
        // AC are legal with 3 and illegal with 2.
        EXPECT_EQ(static_cast<bool>(isLegalUTF8Sequence(p, p + c.end)), c.legal)
            << testing::PrintToString(c.bytes);
    }
}
