// Images stored as bytes, decoded whole and in chunks, against the pages they were made from. These
// need no jbigkit, so they run on every build.
#include <gtest/gtest.h>

#include "imaging_jbig/JbigFeed.h"
#include "imaging_jbig/JbigFixtures.h"

using namespace jbigtest;

namespace {

struct Fixture {
    const char* name;
    Bytes bie;
    testpages::Bitmap page;
};

void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

template <size_t N>
Bytes ToBytes(const unsigned char (&a)[N]) {
    return Bytes(a, a + N);
}

class StoredImage : public ::testing::TestWithParam<Fixture> {};

TEST_P(StoredImage, DecodesToItsPageWholeAndInChunks) {
    const Fixture& f = GetParam();
    Raster page = FromPage(f.page);
    ImgLib::CJBIG dec(16);  // small default height: an image of unknown height grows the bitmap
    EXPECT_EQ(DecodeWhole(dec, f.bie), page);
    for (size_t chunk : {1, 2, 3, 5, 8, 13}) {
        EXPECT_EQ(DecodeOurs(dec, f.bie, [chunk] { return chunk; }), page) << "chunks of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoredImage,
                         ::testing::Values(Fixture{"TextTpbon", ToBytes(jbigfixtures::kTextTpbon),
                                                   testpages::TextPage(97, 60, 3, 12)},
                                           Fixture{"PeriodicFarMove", ToBytes(jbigfixtures::kPeriodicFarMove),
                                                   testpages::PeriodicPage(180, 70, 40, 4)},
                                           Fixture{"DitherVlength", ToBytes(jbigfixtures::kDitherVlength),
                                                   testpages::DitheredPage(33, 40, 5)}),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
