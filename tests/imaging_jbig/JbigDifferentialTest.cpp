// Images made by jbigkit's encoder with every option the decoder takes, decoded whole and in chunks:
// the rows must equal the original page and jbigkit's own decoding, bit for bit.
#include <gtest/gtest.h>

#include <random>

#include "imaging_jbig/JbigReference.h"

using namespace jbigtest;

namespace {

// Checks the decoder ImgLib::CJBIG against jbigkit over a table of pages and encoder options. For
// each row of kCases the parameterised test draws the page, encodes it, and makes sure jbigkit's
// decoder gives the page back. It then feeds the same bytes to one reused decoder whole, in fixed
// chunks and in random chunks. A second test inspects encoded bytes directly, to show that the
// options still produce the markers that the cases are meant to cover.
enum class Kind { Text, Dither, Periodic };

// One row of the table. The name becomes part of the GoogleTest test name, so it must be unique
// and hold only letters, digits or underscores.
struct Case {
    const char* name;
    Kind kind;
    unsigned width, height;
    const char* options;
    unsigned period;  // of a periodic page; the adaptive template offset the encoder is to find
};

// The third argument comes from the size, so a page can be rebuilt elsewhere: 600 x 130 text gives
// 600 * 31 + 130 = 18730, as DifferentialInputs repeats. All heights in kCases are below 600, so
// its text pages use 24.
testpages::Bitmap MakePage(const Case& c) {
    switch (c.kind) {
        case Kind::Text:
            return testpages::TextPage(c.width, c.height, c.width * 31 + c.height, c.height > 600 ? 60 : 24);
        case Kind::Dither:
            return testpages::DitheredPage(c.width, c.height, c.width + 7);
        case Kind::Periodic:
            return testpages::PeriodicPage(c.width, c.height, c.period, 5);
    }
    return testpages::Bitmap(0, 0);
}

// Widths probe the row's last byte: 8 pixels fill it, 9 leave seven bits spare. Heights probe the
// last stripe: 130 rows in stripes of 16 leave 2 over, while 96 rows end exactly on a stripe. The
// -Y value is the largest 32-bit number, a placeholder height that the encoder corrects later in
// the stream.
const Case kCases[] = {
    {"ThreeLineTpbonWide", Kind::Text, 4961, 260, "-q -p 8", 0},
    {"ThreeLineNoPrediction", Kind::Text, 4961, 90, "-q -p 0", 0},
    {"TwoLine", Kind::Dither, 9, 120, "-q -p 64", 0},
    {"TwoLineTpbon", Kind::Text, 603, 200, "-q -p 72", 0},
    {"WidthOne", Kind::Dither, 1, 70, "-q -p 8 -s 3", 0},
    {"WidthOneTwoLine", Kind::Dither, 1, 40, "-q -p 64", 0},
    {"WidthEightNoSpareBits", Kind::Dither, 8, 60, "-q -p 8", 0},
    {"WidthNine", Kind::Dither, 9, 60, "-q -p 8 -s 5", 0},
    // jbigkit's own encoder and decoder disagree on one-row stripes with the three-line template.
    {"StripesOfOneRow", Kind::Dither, 77, 40, "-q -p 64 -s 1", 0},
    {"StripesOfTwoRows", Kind::Dither, 77, 40, "-q -p 8 -s 2", 0},
    {"StripesOfSevenRows", Kind::Text, 500, 300, "-q -p 8 -s 7", 0},
    {"DitherThreeLine", Kind::Dither, 333, 150, "-q -p 8 -s 32", 0},
    {"AtMoveFarThreeLine", Kind::Periodic, 800, 260, "-q -p 8 -m 127 -s 64", 120},
    {"AtMoveFarTwoLine", Kind::Periodic, 800, 260, "-q -p 64 -m 127 -s 64", 120},
    {"AtMoveNear", Kind::Periodic, 800, 260, "-q -p 8 -m 8 -s 64", 8},
    {"AtMoveFour", Kind::Periodic, 800, 260, "-q -p 8 -m 4 -s 64", 4},
    {"AtMoveFiveTwoLine", Kind::Periodic, 800, 260, "-q -p 64 -m 127 -s 64", 5},
    {"DelayedAtMove", Kind::Periodic, 800, 260, "-q -p 8 -m 127 -c -s 50", 20},
    {"Sdrst", Kind::Periodic, 800, 260, "-q -p 8 -r -s 64 -m 127", 30},
    {"SdrstText", Kind::Text, 500, 200, "-q -p 8 -r -s 16", 0},
    {"SdrstTwoLine", Kind::Dither, 100, 90, "-q -p 72 -r -s 10", 0},
    {"Comment", Kind::Text, 900, 200, "-q -p 8 -C 'line-art block with a comment long enough to span chunks'",
     0},
    {"EmptyComment", Kind::Text, 100, 50, "-q -p 8 -C ''", 0},
    {"VariableLength", Kind::Text, 600, 130, "-q -p 8 -s 16 -Y 4294967295", 0},
    {"VariableLengthTwoLine", Kind::Dither, 64, 100, "-q -p 64 -s 12 -Y 4294967295", 0},
    {"VariableLengthStripeEnd", Kind::Text, 200, 96, "-q -p 8 -s 16 -Y 4294967295", 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then show the name and options instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name << " (" << c.options << ")";
}

class Differential : public ::testing::TestWithParam<Case> {};

TEST_P(Differential, WholeAndChunkedEqualThePageAndJbigkit) {
    const Case& c = GetParam();
    testpages::Bitmap page = MakePage(c);
    Raster original = FromPage(page);
    Bytes bie = Encode(page, c.options);
    bool refOk = false;
    Raster ref = DecodeReference(bie, &refOk);
    ASSERT_TRUE(refOk);
    // Stops the case here, because a mismatch of our decoder would prove nothing if jbigkit itself
    // did not return the page.
    ASSERT_EQ(ref, original) << "the reference does not round-trip";

    // One decoder for every feeding: each image must not depend on what the buffers held before.
    ImgLib::CJBIG dec(3600);
    // An unrelated dithered page of the same size goes through the decoder first, so pixels left
    // over from it would show up as differences in the decodings below.
    Raster dense = DecodeWhole(dec, Encode(testpages::DitheredPage(c.width, c.height, 99), "-q -p 8"));
    ASSERT_EQ(dense.bits.size(), original.bits.size());

    // ref equals original by now, so comparing with original covers jbigkit's result too.
    EXPECT_EQ(DecodeWhole(dec, bie), original);
    // Chunks of 1 put a break between every two bytes, inside headers and markers too; the other
    // sizes shift where the breaks fall.
    for (size_t chunk : {1, 2, 3, 5, 8, 13}) {
        EXPECT_EQ(DecodeOurs(dec, bie, [chunk] { return chunk; }), original) << "chunks of " << chunk;
    }
    // The seed depends only on the case, 603 x 200 giving 4421, so a failing run of chunk sizes
    // can be repeated.
    std::mt19937 rng(unsigned(c.width * 7 + c.height));
    std::uniform_int_distribution<size_t> size(1, 200);
    EXPECT_EQ(DecodeOurs(dec, bie, [&] { return size(rng); }), original) << "random chunks";
}

INSTANTIATE_TEST_SUITE_P(Jbigkit, Differential, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The cases above reach the paths they are named for: guards against a quiet change of the encoder.
TEST(DifferentialInputs, ExerciseTheirMarkersAndPaths) {
    // Collects the horizontal offset of each adaptive template move. Two marker bytes and a
    // four-byte row number come before it, hence at + 6.
    auto moves = [](const Bytes& bie) {
        std::vector<int> tx;
        for (size_t at : FindMarkers(bie, 0x06)) tx.push_back(bie[at + 6]);
        return tx;
    };
    using V = std::vector<int>;
    // Comparing whole vectors also demands exactly one move. -m caps the offset the encoder may
    // choose, so it must not be below the page's period.
    EXPECT_EQ(moves(Encode(testpages::PeriodicPage(800, 260, 120, 5), "-q -p 8 -m 127 -s 64")), V{120});
    EXPECT_EQ(moves(Encode(testpages::PeriodicPage(800, 260, 120, 5), "-q -p 64 -m 127 -s 64")), V{120});
    EXPECT_EQ(moves(Encode(testpages::PeriodicPage(800, 260, 8, 5), "-q -p 8 -m 8 -s 64")), V{8});
    EXPECT_EQ(moves(Encode(testpages::PeriodicPage(800, 260, 4, 5), "-q -p 8 -m 4 -s 64")), V{4});
    EXPECT_EQ(moves(Encode(testpages::PeriodicPage(800, 260, 5, 5), "-q -p 64 -m 127 -s 64")), V{5});

    // 340 is 333 + 7, the argument MakePage passes for DitherThreeLine. A data byte 0xFF is
    // written as 0xFF 0x00 to tell it from a marker.
    Bytes dither = Encode(testpages::DitheredPage(333, 150, 340), "-q -p 8 -s 32");
    EXPECT_FALSE(FindMarkers(dither, 0x00).empty()) << "no stuffed 0xFF";

    Bytes vlength = Encode(testpages::TextPage(600, 130, 600 * 31 + 130, 24), "-q -p 8 -s 16 -Y 4294967295");
    // The AND is 0xFF only if all four height bytes are 0xFF, so the header still holds the
    // placeholder.
    EXPECT_EQ(vlength[8] & vlength[9] & vlength[10] & vlength[11], 0xFF);
    EXPECT_EQ(vlength[19] & 0x20, 0x20) << "VLENGTH";
    // The real height must follow in exactly one new-length marker.
    EXPECT_EQ(FindMarkers(vlength, 0x05).size(), 1u);
    EXPECT_FALSE(FindMarkers(Encode(testpages::TextPage(500, 200, 7, 24), "-q -p 8 -r -s 16"), 0x03).empty());
    Bytes empty = Encode(testpages::TextPage(100, 50, 100 * 31 + 50, 24), "-q -p 8 -C ''");
    std::vector<size_t> comments = FindMarkers(empty, 0x07);
    ASSERT_EQ(comments.size(), 1u);
    // The OR is 0 only if all four bytes of the length field are 0.
    EXPECT_EQ(
        empty[comments[0] + 5] | empty[comments[0] + 4] | empty[comments[0] + 3] | empty[comments[0] + 2], 0)
        << "a comment of length 0";
}

}  // namespace
