// Image blocks: typing and sizing rules, the block lifecycle, and the colour reorderings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Cmn/KSRPSDK/KSRPImageBlock.h"

using namespace KestrinFramework::KSRPSDK;
// Checks one image block class from three sides: what init accepts and records, how free and clear
// differ, and how colour data is reordered in place. Two tables drive the parameterised tests:
// each row goes through a fresh block, and its expected result decides how much is checked
// afterwards. Plain tests cover sequences a single row cannot express, such as a refill or a
// retyped block. A block has to be cleared before it can be initialised again, and a conversion
// needs an initialised block that holds colour data.
typedef KSRPImageBlockDataType DT;

namespace {

// One call of init and what it must leave behind. The last two fields count only when result is
// SUCCESS; refused rows carry zeros there that no check reads.
struct InitCase {
    const char* name;
    DT::E type;
    // dataSize is the buffer asked for, which may exceed what the image needs: 17 x 10 black and
    // white pixels need 30 bytes, and a request for 100 is accepted.
    unsigned dataSize, width, height;
    // Matters for compressed types, which must name a raw type here: JBIG_DATA with BW_BITS
    // passes, with JPEG_DATA or UNDEFINED it is refused.
    DT::E uncompressed;
    KSRPRes::E result;
    unsigned recordedSize;  // getDataSize after a successful init
    // Bytes in one row: 17 one-bit pixels round up to 3, and 2 RGB pixels take 6. It stays 0 for
    // compressed and null data, which are given no width.
    int widthInBytes;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const InitCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageBlockInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(ImageBlockInit, TypesAndSizesTheBlock) {
    const InitCase& c = GetParam();
    KSRPImageBlock block;
    ASSERT_EQ(c.result, block.init(c.type, c.dataSize, c.width, c.height, true, c.uncompressed));
    // A refused init must leave the block as if it had never been called, so the getters below
    // have nothing to report and the test ends here.
    if (c.result != KSRPRes::SUCCESS) {
        EXPECT_FALSE(block.isInited());
        EXPECT_EQ(nullptr, block.getData());
        EXPECT_EQ(0, block.getDataBufferSize());
        return;
    }
    EXPECT_TRUE(block.isInited());
    EXPECT_EQ(c.type, block.getDataType());
    EXPECT_EQ(c.recordedSize, block.getDataSize());
    // The buffer keeps the full requested size while getDataSize reports only the image's share:
    // 100 against 30 in BwRowsRoundUp.
    EXPECT_EQ(int(c.dataSize), block.getDataBufferSize());
    EXPECT_EQ(c.widthInBytes, block.getWidthInBytes());
    EXPECT_TRUE(block.isLastBlock());
    // The whole buffer must be zero, including the bytes past the recorded size.
    const std::vector<unsigned char> zeros(c.dataSize, 0);
    // An empty block has no bytes to compare, and memcmp must not be given a null pointer even for
    // a length of 0.
    if (c.dataSize != 0) {
        EXPECT_EQ(0, std::memcmp(zeros.data(), block.getData(), c.dataSize));
    }
}

// The short rows miss by one byte: 29 of 30 and 59 of 60. In GreyProductWraps, 0x80000000 x 2
// wraps to 0 in 32 bits, so a size check done in that width would find 64 bytes plenty.
const InitCase kInitCases[] = {
    {"BwRowsRoundUp", DT::BW_BITS, 100, 17, 10, DT::UNDEFINED, KSRPRes::SUCCESS, 30, 3},
    {"BwDataShortOfImage", DT::BW_BITS, 29, 17, 10, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"GreyExact", DT::GRAY_BYTES, 20000, 200, 100, DT::UNDEFINED, KSRPRes::SUCCESS, 20000, 200},
    {"RgbLines", DT::RGB_LINES, 60, 2, 10, DT::UNDEFINED, KSRPRes::SUCCESS, 60, 6},
    {"BgrShort", DT::BGR_TRIPLETS, 59, 2, 10, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    // 0x55555556 x 3 x 2 wraps to 4 in 32 bits.
    {"ColourProductWraps", DT::RGB_TRIPLETS, 64, 0x55555556u, 2, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0,
     0},
    {"GreyProductWraps", DT::GRAY_BYTES, 64, 0x80000000u, 2, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"RawZeroHeight", DT::GRAY_BYTES, 64, 8, 0, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"RawZeroSize", DT::GRAY_BYTES, 0, 8, 8, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"NullData", DT::NULL_DATA, 0, 0, 0, DT::UNDEFINED, KSRPRes::SUCCESS, 0, 0},
    {"NullDataWithSize", DT::NULL_DATA, 5, 0, 0, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"NullDataWithWidth", DT::NULL_DATA, 0, 3, 0, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"Jbig", DT::JBIG_DATA, 500, 0, 0, DT::BW_BITS, KSRPRes::SUCCESS, 500, 0},
    {"JpegColour", DT::JPEG_DATA, 500, 0, 0, DT::RGB_TRIPLETS, KSRPRes::SUCCESS, 500, 0},
    {"JpegWithWidth", DT::JPEG_DATA, 500, 8, 0, DT::GRAY_BYTES, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"JbigCompressedTarget", DT::JBIG_DATA, 500, 0, 0, DT::JPEG_DATA, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"JbigNoTarget", DT::JBIG_DATA, 500, 0, 0, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"JbigEmpty", DT::JBIG_DATA, 0, 0, 0, DT::BW_BITS, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"Undefined", DT::UNDEFINED, 0, 0, 0, DT::UNDEFINED, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"Encoded", DT::ENCODED_DATA, 10, 0, 0, DT::BW_BITS, KSRPRes::INVALID_PARAMETER, 0, 0},
    {"OutsideEnumeration", DT::E(42), 10, 1, 1, DT::BW_BITS, KSRPRes::INVALID_PARAMETER, 0, 0},
};

// The row's name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ImageBlockInit, ::testing::ValuesIn(kInitCases),
                         [](const ::testing::TestParamInfo<InitCase>& info) { return info.param.name; });

TEST(ImageBlock, RawBlockTakesItsOwnTypeAsUncompressedType) {
    KSRPImageBlock block;
    // JPEG_DATA as the uncompressed type is neither refused nor stored, because a raw block is
    // already uncompressed.
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 16, 4, 4, false, DT::JPEG_DATA));
    EXPECT_EQ(DT::GRAY_BYTES, block.getUncompressedDataType());
    EXPECT_FALSE(block.isLastBlock());

    KSRPImageBlock compressed;
    ASSERT_EQ(KSRPRes::SUCCESS, compressed.init(DT::JPEG_DATA, 16, 0, 0, false, DT::GRAY_BYTES));
    EXPECT_EQ(DT::JPEG_DATA, compressed.getDataType());
    EXPECT_EQ(DT::GRAY_BYTES, compressed.getUncompressedDataType());
}

TEST(ImageBlock, FreeKeepsTheBlockInitialisedAndOnlyClearAllowsARefill) {
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 16, 4, 4, true, DT::UNDEFINED));
    // The arguments are the ones that just succeeded; the call fails only because the block is
    // already initialised.
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, block.init(DT::GRAY_BYTES, 16, 4, 4, true, DT::UNDEFINED));

    // free drops the data, the sizes and both types, but keeps the initialised state and the
    // last-block flag. The block then reads as an empty NULL_DATA block, not as a new one.
    EXPECT_EQ(KSRPRes::SUCCESS, block.free());
    EXPECT_EQ(DT::NULL_DATA, block.getDataType());
    EXPECT_EQ(DT::UNDEFINED, block.getUncompressedDataType());
    EXPECT_TRUE(block.isInited());
    EXPECT_TRUE(block.isLastBlock());
    EXPECT_EQ(nullptr, block.getData());
    EXPECT_EQ(0u, block.getDataSize());
    EXPECT_EQ(0u, block.getWidth());
    EXPECT_EQ(0u, block.getHeight());
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, block.init(DT::GRAY_BYTES, 16, 4, 4, true, DT::UNDEFINED));

    EXPECT_EQ(KSRPRes::SUCCESS, block.clear());
    EXPECT_FALSE(block.isInited());
    EXPECT_FALSE(block.isLastBlock());
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::BW_BITS, 8, 8, 8, false, DT::UNDEFINED));
    EXPECT_EQ(8, block.getDataBufferSize());
}

// Fills 64 bytes with 0xAB, refills with 32, then with 64 again. If memory were reused and only
// the smaller part zeroed, bytes 32 to 63 would still show 0xAB at the end.
TEST(ImageBlock, RefillAfterClearIsZeroedAgain) {
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 64, 8, 8, false, DT::UNDEFINED));
    std::memset(block.getData(), 0xAB, 64);
    block.clear();
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 32, 8, 4, false, DT::UNDEFINED));
    block.clear();
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 64, 8, 8, false, DT::UNDEFINED));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0, block.getData()[i]) << i;
}

TEST(ImageBlock, UpdateDataTypeSetsBothTypes) {
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::RGB_TRIPLETS, 6, 2, 1, false, DT::UNDEFINED));
    block.updateDataType(DT::BGR_TRIPLETS);
    EXPECT_EQ(DT::BGR_TRIPLETS, block.getDataType());
    EXPECT_EQ(DT::BGR_TRIPLETS, block.getUncompressedDataType());
}

TEST(ImageBlockDataType, NamesAndUnsupported) {
    EXPECT_STREQ("UNDEFINED", DT::toString(DT::UNDEFINED));
    EXPECT_STREQ("GRAY_BYTES", DT::toString(DT::GRAY_BYTES));
    EXPECT_STREQ("RGB_LINES", DT::toString(DT::RGB_LINES));
    EXPECT_STREQ("ENCODED_DATA", DT::toString(DT::ENCODED_DATA));
    // Values outside the enumeration still give a printable string, so a caller can log a bad type
    // without checking it first.
    EXPECT_STREQ("UNSUPPORTED", DT::toString(DT::E(10)));
    EXPECT_STREQ("UNSUPPORTED", DT::toString(DT::E(-1)));
}

// --- colour reordering ---

struct ColourCase {
    const char* name;
    DT::E from;
    bool toRgb;
    // Both must hold exactly 12 bytes, 2 x 2 pixels of 3, since the test copies and compares that
    // many.
    std::vector<unsigned char> before, after;  // width 2, height 2
    DT::E resultType;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourConversion : public ::testing::TestWithParam<ColourCase> {};

// Planes are laid out per row, not per image: 1 2 3 4 5 6 becomes 1 3 5 2 4 6, and the second row
// starts afresh at 11. Planes spanning the whole image would make the first pixel 1 5 13 instead.
TEST_P(ColourConversion, ReordersEveryRow) {
    const ColourCase& c = GetParam();
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(c.from, 12, 2, 2, false, DT::UNDEFINED));
    std::memcpy(block.getData(), c.before.data(), 12);
    const KSRPRes::E r = c.toRgb ? KSRPImageBlock::ConvertColorDataToRGBTriplets(block)
                                 : KSRPImageBlock::ConvertColorDataToBGRTriplets(block);
    ASSERT_EQ(KSRPRes::SUCCESS, r);
    EXPECT_EQ(c.after, std::vector<unsigned char>(block.getData(), block.getData() + 12));
    EXPECT_EQ(c.resultType, block.getDataType());
    // The conversion must relabel both types along with the bytes, or a later conversion would
    // reorder the data again.
    EXPECT_EQ(c.resultType, block.getUncompressedDataType());
}

// Rows of two pixels: R0 R1 G0 G1 B0 B1 as planes, (R G B) pairs as triplets.
const ColourCase kColourCases[] = {
    {"LinesToRgb",
     DT::RGB_LINES,
     true,
     {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16},
     {1, 3, 5, 2, 4, 6, 11, 13, 15, 12, 14, 16},
     DT::RGB_TRIPLETS},
    {"LinesToBgr",
     DT::RGB_LINES,
     false,
     {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16},
     {5, 3, 1, 6, 4, 2, 15, 13, 11, 16, 14, 12},
     DT::BGR_TRIPLETS},
    {"BgrToRgb",
     DT::BGR_TRIPLETS,
     true,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10},
     DT::RGB_TRIPLETS},
    {"RgbToBgr",
     DT::RGB_TRIPLETS,
     false,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10},
     DT::BGR_TRIPLETS},
    {"RgbStays",
     DT::RGB_TRIPLETS,
     true,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     DT::RGB_TRIPLETS},
    {"BgrStays",
     DT::BGR_TRIPLETS,
     false,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     DT::BGR_TRIPLETS},
};

INSTANTIATE_TEST_SUITE_P(Cases, ColourConversion, ::testing::ValuesIn(kColourCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// With three rows, the widths give 3, 9, 12, 15, 21 and 99 pixels, so a loop that handles pixels
// in groups also meets leftovers of various sizes.
TEST(ColourConversion, TripletsOfAnyCountSwapTheirOuterBytes) {
    for (unsigned width : {1u, 3u, 4u, 5u, 7u, 33u}) {
        KSRPImageBlock block;
        ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::RGB_TRIPLETS, width * 9, width, 3, false, DT::UNDEFINED));
        std::vector<unsigned char> expected(width * 9);
        // Neighbouring bytes differ by 37 modulo 256, so the outer bytes of a pixel are never
        // equal and a missed swap shows. The first pixel, 11 48 85, must become 85 48 11.
        for (unsigned i = 0; i < width * 9; ++i) block.getData()[i] = static_cast<unsigned char>(i * 37 + 11);
        // Built before the conversion, which overwrites the block's own buffer.
        for (unsigned i = 0; i < width * 9; i += 3) {
            expected[i] = block.getData()[i + 2];
            expected[i + 1] = block.getData()[i + 1];
            expected[i + 2] = block.getData()[i];
        }
        ASSERT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::ConvertColorDataToBGRTriplets(block));
        EXPECT_EQ(expected, std::vector<unsigned char>(block.getData(), block.getData() + width * 9))
            << width;
    }
}

TEST(ColourConversionRefusal, UninitialisedAndNonColourBlocks) {
    KSRPImageBlock empty;
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::ConvertColorDataToRGBTriplets(empty));
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::ConvertColorDataToBGRTriplets(empty));
    EXPECT_FALSE(empty.isInited());

    KSRPImageBlock grey;
    ASSERT_EQ(KSRPRes::SUCCESS, grey.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED));
    std::memcpy(grey.getData(), "\1\2\3\4", 4);
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::ConvertColorDataToBGRTriplets(grey));
    EXPECT_EQ(DT::GRAY_BYTES, grey.getDataType());
    // A refusal must leave the pixels as well as the type untouched.
    EXPECT_EQ(0, std::memcmp(grey.getData(), "\1\2\3\4", 4));

    // Being initialised is not enough: this block has no pixels to convert.
    KSRPImageBlock nothing;
    ASSERT_EQ(KSRPRes::SUCCESS, nothing.init(DT::NULL_DATA, 0, 0, 0, true, DT::UNDEFINED));
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::ConvertColorDataToRGBTriplets(nothing));
}

TEST(ColourConversionRefusal, PlanesRetypedBeyondTheirBufferAreRefused) {
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED));
    // Only the label changes; the buffer stays at 4 bytes, while 2 x 2 pixels in colour planes
    // need 12. The conversion has to compare the two before it reads.
    block.updateDataType(DT::RGB_LINES);
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::ConvertColorDataToRGBTriplets(block));
}

}  // namespace
