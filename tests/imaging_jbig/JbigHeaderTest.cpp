// The image header, the calling sequence, and loading from a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "imaging_jbig/JbigReference.h"

using namespace jbigtest;

namespace {

const testpages::Bitmap& SmallPage() {
    static const testpages::Bitmap page = testpages::TextPage(203, 90, 11, 20);
    return page;
}

// The encoder runs once, on first use, and later tests share the result, so a test that edits the
// image must work on a copy.
const Bytes& SmallBie() {
    static const Bytes bie = Encode(SmallPage(), "-q -p 8 -s 16");
    return bie;
}

struct HeaderEdit {
    const char* name;
    size_t offset;
    std::vector<unsigned char> bytes;
};

void PrintTo(const HeaderEdit& e, std::ostream* os) {
    *os << e.name;
}

class RefusedHeader : public ::testing::TestWithParam<HeaderEdit> {};

// Each refusal leaves the decoder expecting a header: the unedited image is accepted right after.
TEST_P(RefusedHeader, IsRefusedAndTheDecoderStillExpectsAHeader) {
    Bytes bie = SmallBie();
    const HeaderEdit& e = GetParam();
    // Overwrites header bytes in place; the image keeps its length, so a refusal comes from the
    // changed fields and not from missing data.
    std::copy(e.bytes.begin(), e.bytes.end(), bie.begin() + long(e.offset));
    ImgLib::CJBIG dec(3600);
    EXPECT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 0);
    ImgLib::tagIMAGEINFO info{};
    EXPECT_EQ(dec.GetImageInfo(info), 0);
    // Starts nonzero so that the check below fails unless Decode itself writes the 0.
    unsigned size = 1;
    dec.Decode(size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(DecodeOurs(dec, SmallBie(), nullptr), FromPage(SmallPage()));
}

// Offsets point at the header's fields: 2 planes, 4 width, 8 height, 12 stripe height, the last
// three as big-endian 32-bit values. An eight-byte edit at 4 therefore replaces width and height
// together. WidestRow aims at the rounding to whole bytes: 0xFFFFFFFF + 7 is 6 in 32 bits, which
// would make a row 0 bytes long.
INSTANTIATE_TEST_SUITE_P(
    Edits, RefusedHeader,
    ::testing::Values(HeaderEdit{"LowestLayerOne", 0, {1}}, HeaderEdit{"DifferentialLayers", 1, {1}},
                      HeaderEdit{"TwoPlanes", 2, {2}}, HeaderEdit{"NoPlane", 2, {0}},
                      HeaderEdit{"WidthZero", 4, {0, 0, 0, 0}}, HeaderEdit{"HeightZero", 8, {0, 0, 0, 0}},
                      HeaderEdit{"StripeZero", 12, {0, 0, 0, 0}},
                      HeaderEdit{"UnknownHeightWithoutVlength", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
                      // 0x80000008 pixels x 16 rows: 16 bytes when counted in 32 bits.
                      HeaderEdit{"SizeWrapsIn32Bits", 4, {0x80, 0, 0, 0x08, 0, 0, 0, 16}},
                      HeaderEdit{"WidestRow", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
                      // 65536 x 32768 pixels: exactly 256 MiB, which the backend refuses as a block already.
                      HeaderEdit{"TooLarge", 4, {0, 0x01, 0, 0, 0, 0, 0x80, 0}},
                      // Unknown height: the first bitmap of the default height is too large already.
                      HeaderEdit{"UnknownHeightRowsTooLarge", 4, {0, 0x20, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const ::testing::TestParamInfo<HeaderEdit>& info) { return std::string(info.param.name); });

TEST(RefusedHeader, VlengthRowsTooLargeUnlessTheFlagIsSet) {
    Bytes bie = SmallBie();
    PutBE32(bie, 8, 0xFFFFFFFF);
    bie[19] |= 0x20;  // VLENGTH: now the unknown height is accepted
    ImgLib::CJBIG dec(3600);
    EXPECT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 1);
    ImgLib::tagIMAGEINFO info{};
    ASSERT_EQ(dec.GetImageInfo(info), 1);
    // With the height still unknown, size and height are both reported as all ones, not as the
    // default height given to the constructor.
    EXPECT_EQ(info.imageSize, 0xFFFFFFFFu);
    EXPECT_EQ(info.height, 0xFFFFFFFFu);
}

// What jbigkit writes without sequential single-layer coding, or with several bit-planes.
TEST(RefusedHeader, LayeredAndMultiPlaneImagesFromTheEncoder) {
    // Large enough that the encoder makes layers by itself when the options name no number of
    // them; the check of byte 1 proves it did, before the refusal is tested.
    testpages::Bitmap page = testpages::TextPage(1300, 1000, 3, 20);
    for (const char* options : {"-p 8", "-d 2 -p 8", "-d 1 -p 0"}) {
        ImgLib::CJBIG dec(3600);
        Bytes bie = Encode(page, options);
        EXPECT_NE(bie[1], 0) << options;
        EXPECT_EQ(dec.Load(bie.data(), unsigned(bie.size())), 0) << options;
    }
    std::string pgm = "P5\n40 30\n3\n";
    // Samples run 0, 3, 2, 1 and repeat. With a maximum of 3 they need two bits each, hence the
    // two planes checked in byte 2.
    for (unsigned i = 0; i < 40 * 30; ++i) pgm += char(i * 7 % 4);
    Bytes planes = EncodeFile(pgm, "-q");
    EXPECT_EQ(planes[2], 2);
    ImgLib::CJBIG dec(3600);
    EXPECT_EQ(dec.Load(planes.data(), unsigned(planes.size())), 0);
}

TEST(LoadChunks, RefusesNullEmptyAndShortFirstChunks) {
    const Bytes& bie = SmallBie();
    ImgLib::CJBIG dec(3600);
    EXPECT_EQ(dec.Load(nullptr, 100), 0);
    EXPECT_EQ(dec.Load(bie.data(), 0), 0);
    EXPECT_EQ(dec.Load(bie.data(), 20), 0) << "the header alone";
    ImgLib::tagIMAGEINFO info{};
    EXPECT_EQ(dec.GetImageInfo(info), 0);
    // One byte past the header is the least a first chunk may hold. There is no Init since the
    // refusals above, so this also shows that they left the decoder waiting for a header.
    ASSERT_EQ(dec.Load(bie.data(), 21), 1);
    EXPECT_EQ(dec.Load(nullptr, 5), 0);
    EXPECT_EQ(dec.Load(bie.data() + 21, 0), 0);
    ASSERT_EQ(dec.GetImageInfo(info), 1);
    EXPECT_EQ(info.width, 203u);
    EXPECT_EQ(info.height, 90u);
    // A row of 203 pixels takes (203 + 7) / 8 = 26 bytes.
    EXPECT_EQ(info.imageSize, 26u * 90);
    EXPECT_EQ(info.bitsPerPixel, 1);
}

TEST(DecodeCalls, BeforeLoadAndWithoutNewDataGiveNothing) {
    ImgLib::CJBIG dec(3600);
    unsigned size = 7;
    dec.Decode(size);
    EXPECT_EQ(size, 0u);

    const Bytes& bie = SmallBie();
    // Half the image has to hold the header and enough data for at least one row, or the size
    // check after the first Decode fails.
    ASSERT_EQ(dec.Load(bie.data(), unsigned(bie.size() / 2)), 1);
    dec.Decode(size);
    EXPECT_GT(size, 0u);
    dec.Decode(size);
    EXPECT_EQ(size, 0u) << "second call with no new data";
}

// Rows decoded from a truncated image are the image's leading rows; nothing more follows.
TEST(DecodeCalls, TruncatedImageGivesALeadingPart) {
    const Bytes& bie = SmallBie();
    Raster original = FromPage(SmallPage());
    ImgLib::CJBIG dec(3600);
    // Cuts range from a single data byte to three bytes short of the whole. One decoder serves all
    // of them because DecodeWhole calls Init first.
    for (size_t keep : {21ul, bie.size() / 3, bie.size() - 3}) {
        Bytes cut(bie.begin(), bie.begin() + long(keep));
        Raster part = DecodeWhole(dec, cut);
        // Must stop the test on failure: std::equal below reads as many bytes from the original as
        // the part holds.
        ASSERT_LE(part.bits.size(), original.bits.size());
        EXPECT_TRUE(std::equal(part.bits.begin(), part.bits.end(), original.bits.begin())) << keep;
        unsigned size = 1;
        dec.Decode(size);
        EXPECT_EQ(size, 0u);
    }
}

class LoadPath : public ::testing::Test {
protected:
    // mkstemp fills in the X's in place, so the name has to be a writable array. The file outlives
    // this call and is removed by the fixture's destructor, which runs even when an ASSERT ends
    // the test early.
    std::string Write(const Bytes& bytes) {
        char name[] = "/tmp/vrex_jbig_file_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        paths_.push_back(name);
        return name;
    }
    ~LoadPath() override {
        for (auto& p : paths_) std::remove(p.c_str());
    }
    std::vector<std::string> paths_;
};

TEST_F(LoadPath, DecodesAWholeFile) {
    ImgLib::CJBIG dec(3600);
    // The temporary string returned by Write lives until the end of the full expression, so the
    // pointer stays valid during Load.
    ASSERT_EQ(dec.Load(Write(SmallBie()).c_str()), 1);
    unsigned size = 0;
    const unsigned char* p = dec.Decode(size);
    Raster r{203, 90, Bytes(p, p + size)};
    EXPECT_EQ(r, FromPage(SmallPage()));
    // Loading by path works only while a header is expected, and no Init came after the first
    // file.
    EXPECT_EQ(dec.Load(Write(SmallBie()).c_str()), 0) << "no header is expected any more";
}

TEST_F(LoadPath, RefusesMissingShortAndBadFiles) {
    // One decoder takes every refusal in turn without Init, so the final Load succeeds only if
    // none of them changed its state.
    ImgLib::CJBIG dec(3600);
    EXPECT_EQ(dec.Load("/nonexistent/vrex.jbg"), 0);
    EXPECT_EQ(dec.Load(static_cast<const char*>(nullptr)), 0);
    // Both iterators come from the same static vector, as SmallBie returns a reference. Twenty
    // bytes are the header with no data after it.
    EXPECT_EQ(dec.Load(Write(Bytes(SmallBie().begin(), SmallBie().begin() + 20)).c_str()), 0);
    Bytes bad = SmallBie();
    bad[1] = 1;
    EXPECT_EQ(dec.Load(Write(bad).c_str()), 0);
    EXPECT_EQ(dec.Load(Write(SmallBie()).c_str()), 1) << "a header is still expected";
}

}  // namespace
