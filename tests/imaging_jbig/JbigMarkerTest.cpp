// Marker segments made by editing jbigkit's output: ABORT, NEWLEN, unknown markers, moves of the
// adaptive pixel that must be ignored, and images of unknown height that outgrow the first bitmap.
#include <gtest/gtest.h>

#include "imaging_jbig/JbigReference.h"

using namespace jbigtest;

namespace {

constexpr unsigned kWidth = 300, kHeight = 100, kStripe = 16, kRowBytes = (kWidth + 7) / 8;

const testpages::Bitmap& Page() {
    static const testpages::Bitmap page = testpages::TextPage(kWidth, kHeight, 21, 12);
    return page;
}

const Bytes& Bie() {
    static const Bytes bie = Encode(Page(), "-q -p 8 -s 16");
    return bie;
}

Bytes LeadingRows(unsigned rows) {
    const Bytes& all = Page().bits;
    return Bytes(all.begin(), all.begin() + long(rows) * kRowBytes);
}

Bytes Insert(Bytes b, size_t at, const Bytes& what) {
    b.insert(b.begin() + long(at), what.begin(), what.end());
    return b;
}

Bytes Newlen(uint32_t yd) {
    Bytes m{0xFF, 0x05, 0, 0, 0, 0};
    PutBE32(m, 2, yd);
    return m;
}

// Where the n-th stripe (counted from 1) ends: the byte after its SDNORM.
size_t AfterStripe(const Bytes& bie, size_t n) {
    std::vector<size_t> at = FindMarkers(bie, 0x02);
    EXPECT_GE(at.size(), n);
    return at.size() >= n ? at[n - 1] + 2 : bie.size();
}

// Decoding stops for good at the stripe end that holds the given code instead of SDNORM; more data
// after that gives nothing.
TEST(StoppingMarkers, EndDecodingAfterTheRowsBeforeThem) {
    for (unsigned char code : {0x04 /* ABORT */, 0x01, 0x08, 0xFE}) {
        Bytes bie = Bie();
        bie[AfterStripe(bie, 2) - 1] = code;
        for (size_t chunk : {0ul, 1ul, 7ul}) {
            ImgLib::CJBIG dec(3600);
            Raster r = DecodeOurs(dec, bie, chunk ? ChunkSizes([chunk] { return chunk; }) : nullptr);
            EXPECT_EQ(r.bits, LeadingRows(2 * kStripe)) << "code " << int(code) << ", chunks of " << chunk;
            ASSERT_EQ(dec.Load(Bie().data() + 20, 40), 1);
            unsigned size = 1;
            dec.Decode(size);
            EXPECT_EQ(size, 0u);
        }
    }
}

TEST(Newlen, LargerThanTheHeightStopsDecoding) {
    Bytes bie = Insert(Bie(), AfterStripe(Bie(), 1), Newlen(kHeight + 1));
    ImgLib::CJBIG dec(3600);
    EXPECT_EQ(DecodeWhole(dec, bie).bits, LeadingRows(kStripe));
    ImgLib::tagIMAGEINFO info{};
    ASSERT_EQ(dec.GetImageInfo(info), 1);
    EXPECT_EQ(info.height, kHeight);
}

// A NEWLEN after the stripe holding the new last row ends the image there, also when it equals the
// rows decoded so far; jbigkit agrees. Rows beyond a smaller one are taken back from what the same
// Decode wrote, so that case is fed whole.
TEST(Newlen, EndsTheImageAtTheNewHeight) {
    for (uint32_t yd : {2 * kStripe, 2 * kStripe - 5}) {
        Bytes bie = Insert(Bie(), AfterStripe(Bie(), 2), Newlen(yd));
        for (size_t chunk : yd == 2 * kStripe ? std::vector<size_t>{0, 1, 4} : std::vector<size_t>{0}) {
            ImgLib::CJBIG dec(3600);
            Raster r = DecodeOurs(dec, bie, chunk ? ChunkSizes([chunk] { return chunk; }) : nullptr);
            EXPECT_EQ(r.bits, LeadingRows(yd)) << yd << ", chunks of " << chunk;
            EXPECT_EQ(r.height, yd);
        }
        bool ok = false;
        Raster ref = DecodeReference(bie, &ok);
        if (ok) {
            EXPECT_EQ(ref.bits, LeadingRows(yd)) << "jbigkit, " << yd;
        }
    }
}

// Moves that the decoder must ignore decode as if the move were not there. (jbigkit cannot serve as
// the reference: it refuses a stripe whose data outlasts its rows, as it does once the move is gone.)
TEST(AtMove, IgnoredMovesLeaveTheDefaultPixel) {
    struct Move {
        const char* options;
        int tx;
        int mx;  // the header's largest offset, -1 to keep
    };
    const Move moves[] = {
        {"-q -p 64 -m 127 -s 64", 3, -1},     // two-line template: below 5
        {"-q -p 64 -m 127 -s 64", 0xFF, -1},  // negative
        {"-q -p 8 -m 127 -s 64", 2, -1},      // three-line template: below 3
        {"-q -p 8 -m 127 -s 64", 120, 100},   // beyond the header's largest offset
    };
    testpages::Bitmap page = testpages::PeriodicPage(800, 200, 120, 5);
    for (const Move& m : moves) {
        Bytes bie = Encode(page, m.options);
        std::vector<size_t> at = FindMarkers(bie, 0x06);
        ASSERT_EQ(at.size(), 1u) << m.options;
        Bytes unmoved = bie;
        unmoved.erase(unmoved.begin() + long(at[0]), unmoved.begin() + long(at[0]) + 8);
        ImgLib::CJBIG dec(3600);
        Raster ref = DecodeWhole(dec, unmoved);
        ASSERT_EQ(ref.bits.size(), page.bits.size());
        ASSERT_NE(ref, FromPage(page)) << "the move matters for this page";
        bie[at[0] + 6] = uint8_t(m.tx);
        if (m.mx >= 0) bie[16] = uint8_t(m.mx);
        EXPECT_EQ(DecodeWhole(dec, bie).bits, ref.bits) << m.options << " tx " << m.tx;
    }
}

// Unknown height: a fresh decoder's bitmap holds the default height, grows as rows arrive, and the
// final NEWLEN sets the height, also when it equals the default height exactly.
TEST(UnknownHeight, GrowsPastTheDefaultHeightAndEndsAtNewlen) {
    for (unsigned height : {5000u, 3600u, 3599u}) {
        testpages::Bitmap page = testpages::TextPage(64, height, height, 16);
        Bytes bie = Encode(page, "-q -p 8 -s 100 -Y 4294967295");
        for (size_t chunk : {0ul, 3ul, 13ul}) {
            ImgLib::CJBIG dec(3600);
            Raster r = DecodeOurs(dec, bie, chunk ? ChunkSizes([chunk] { return chunk; }) : nullptr);
            EXPECT_EQ(r, FromPage(page)) << height << " rows, chunks of " << chunk;
        }
    }
}

TEST(UnknownHeight, ReportsTheNewHeightAfterNewlen) {
    testpages::Bitmap page = testpages::TextPage(64, 300, 4, 16);
    Bytes bie = Encode(page, "-q -p 8 -s 50 -Y 4294967295");
    ImgLib::CJBIG dec(3600);
    ASSERT_EQ(dec.Load(bie.data(), 100), 1);
    ImgLib::tagIMAGEINFO info{};
    ASSERT_EQ(dec.GetImageInfo(info), 1);
    EXPECT_EQ(info.height, 0xFFFFFFFFu);
    EXPECT_EQ(info.imageSize, 0xFFFFFFFFu);
    unsigned size = 0;
    dec.Decode(size);
    ASSERT_EQ(dec.Load(bie.data() + 100, unsigned(bie.size() - 100)), 1);
    dec.Decode(size);
    ASSERT_EQ(dec.GetImageInfo(info), 1);
    EXPECT_EQ(info.height, 300u);
    EXPECT_EQ(info.imageSize, 8u * 300);
}

// Rows of 8 MiB with a default height of 20: the bitmap may not grow to 40 rows (320 MiB), so the
// decoder gives the 20 rows it holds and no more, also when asked again.
TEST(UnknownHeight, BitmapGrowthStopsAtTheSizeLimit) {
    Bytes bie(20, 0);
    bie[2] = 1;
    PutBE32(bie, 4, 64u << 20);
    PutBE32(bie, 8, 0xFFFFFFFF);
    PutBE32(bie, 12, 1000);
    bie[19] = 0x20 | 0x08;  // VLENGTH, TPBON
    // A stripe coded with no bytes at all: every row decodes from the zeros a marker feeds.
    bie.insert(bie.end(), {0xFF, 0x02, 0x00});
    ImgLib::CJBIG dec(20);
    ASSERT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 1);
    unsigned size = 0;
    dec.Decode(size);
    EXPECT_EQ(size, 20u * (8u << 20));
    dec.Decode(size);
    EXPECT_EQ(size, 0u);
}

}  // namespace
