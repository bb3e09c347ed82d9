// The row limit a caller sets: a header that announces more rows is refused before anything is
// decoded, an image of unknown height stops growing at the limit, and images within it decode as
// they do without one.
#include <gtest/gtest.h>

#include "imaging_jbig/JbigReference.h"

using namespace jbigtest;

namespace {

const testpages::Bitmap& Page() {
    static const testpages::Bitmap page = testpages::TextPage(203, 90, 11, 20);
    return page;
}

TEST(RowLimit, KnownHeightIsAcceptedUpToTheLimitAndDecodesUnchanged) {
    const Bytes bie = Encode(Page(), "-q -p 8 -s 16");
    const struct {
        uint32_t limit;
        bool accepted;
    } cases[] = {{0, true}, {90, true}, {1000, true}, {89, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        ImgLib::CJBIG dec(3600);
        dec.SetRowLimit(c.limit);
        if (!c.accepted) {
            EXPECT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 0);
            unsigned size = 1;
            dec.Decode(size);
            EXPECT_EQ(size, 0u);
            continue;
        }
        EXPECT_EQ(DecodeWhole(dec, bie), FromPage(Page()));
    }
}

// About 50 bytes that claim a million rows in one stripe: the rows the stripe lacks decode from the
// zeros at its SDNORM, so without a limit the decoder makes a million rows of nothing. The limit
// refuses the header; Init keeps the limit.
TEST(RowLimit, TinyImageClaimingAMillionRowsIsRefused) {
    testpages::Bitmap page = testpages::TextPage(200, 8, 1, 8);
    Bytes bie = Encode(page, "-q -p 8 -s 1000000");
    PutBE32(bie, 8, 1000000);
    PutBE32(bie, 12, 1000000);
    ASSERT_LT(bie.size(), 200u);
    ImgLib::CJBIG dec(3600);
    dec.SetRowLimit(150);
    for (int round = 0; round < 2; ++round) {
        dec.Init();
        EXPECT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 0);
    }
}

TEST(RowLimit, UnknownHeightStopsGrowingAtTheLimit) {
    const testpages::Bitmap page = testpages::TextPage(64, 5000, 5000, 16);
    const Bytes bie = Encode(page, "-q -p 8 -s 100 -Y 4294967295");
    const Raster whole = FromPage(page);
    for (uint32_t limit : {1000u, 3600u, 4000u}) {
        SCOPED_TRACE(limit);
        ImgLib::CJBIG dec(3600);
        dec.SetRowLimit(limit);
        ASSERT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 1);
        unsigned size = 0;
        const unsigned char* rows = dec.Decode(size);
        ASSERT_EQ(size, 8u * limit);
        EXPECT_TRUE(std::equal(rows, rows + size, whole.bits.begin()));
        dec.Decode(size);
        EXPECT_EQ(size, 0u) << "nothing more on a second call";
    }
    ImgLib::CJBIG dec(3600);
    dec.SetRowLimit(5000);
    EXPECT_EQ(DecodeWhole(dec, bie), whole);
}

}  // namespace
