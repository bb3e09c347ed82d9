// Decompression of JBIG1 and JPEG blocks made by independent encoders (libjbig, libjpeg through the
// emulator's block encoder), checked against the page pattern and against libjpeg's own decoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "emulator/ReferenceDecoders.h"
#include "tools/scanner_emulator/BlockEncoder.h"

using namespace KestrinFramework::KSRPSDK;
// Page rows are encoded, loaded into an input block and passed to KSRPImageBlock::Decompress, and
// the output's type, geometry, last-block flag and bytes are compared with rendered rows or a
// reference decoding. Jbig and Jpeg turn a PageLayout and a ScannerModel into a stream, FillBlock
// loads it together with the type it should decode to, and Bytes copies a block out for
// comparison. Failure cases damage the stream, patch its header or declare an unfitting target,
// then check the result code and that the output stays uninitialised. An output block has to be
// fresh or cleared before it can receive a decoding.
typedef KSRPImageBlockDataType DT;
using scanemu::PageLayout;
using scanemu::PixelKind;

namespace {

// Width and height are passed as 0 because init refuses a compressed type that comes with a
// geometry; the real size is found in the stream's header. A failed ASSERT here leaves only this
// helper, so the calling test goes on with an unfilled block.
void FillBlock(KSRPImageBlock& block, DT::E type, const std::vector<uint8_t>& bytes, bool last,
               DT::E target) {
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(type, unsigned(bytes.size()), 0, 0, last, target));
    std::memcpy(block.getData(), bytes.data(), bytes.size());
}

std::vector<uint8_t> Jbig(const PageLayout& layout, uint32_t first, uint32_t count,
                          const scanemu::ScannerModel& model = scanemu::ScannerModel()) {
    std::vector<uint8_t> bie;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value; after a failure the test carries on with whatever the encoder left in the vector.
    EXPECT_TRUE(scanemu::encodeJbig(model, layout, first, count, bie, error)) << error;
    return bie;
}

std::vector<uint8_t> Jpeg(const PageLayout& layout, uint32_t first, uint32_t count,
                          const scanemu::ScannerModel& model = scanemu::ScannerModel()) {
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(scanemu::encodeJpeg(model, layout, first, count, stream, error)) << error;
    return stream;
}

// Needs an initialised block: an uninitialised one has a null data pointer.
std::vector<uint8_t> Bytes(const KSRPImageBlock& block) {
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getDataSize());
}

// The page region and encoder settings of one case: lines rows are encoded starting at row first,
// with options and stripe handed to the scanner model.
struct JbigCase {
    uint32_t width, lines, first;
    uint8_t options;
    unsigned stripe;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const JbigCase& c, std::ostream* os) {
    *os << c.width << "x" << c.lines << "_from_" << c.first << "_options_" << int(c.options) << "_stripe_"
        << c.stripe;
}

class JbigDecompress : public ::testing::TestWithParam<JbigCase> {};

TEST_P(JbigDecompress, GivesThePageRowsExactly) {
    const JbigCase& c = GetParam();
    scanemu::ScannerModel model;
    model.jbigOptions = c.options;
    model.jbigStripeLines = c.stripe;
    // The page must reach down to the last encoded row, so its height is first + lines: 500 + 130
    // = 630 for the case that starts at row 500.
    const PageLayout layout{PixelKind::LineArt, c.width, c.first + c.lines, 1};
    KSRPImageBlock in, out;
    FillBlock(in, DT::JBIG_DATA, Jbig(layout, c.first, c.lines, model), true, DT::BW_BITS);

    ASSERT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(in, out));
    EXPECT_EQ(DT::BW_BITS, out.getDataType());
    EXPECT_EQ(c.width, out.getWidth());
    EXPECT_EQ(c.lines, out.getHeight());
    EXPECT_TRUE(out.isLastBlock());
    // Rows are padded to whole bytes: a width of 1 takes 1 byte, 9 takes 2 and 1700 takes 213.
    EXPECT_EQ(int((c.width + 7) / 8), out.getWidthInBytes());
    EXPECT_EQ(scanemu::renderRows(layout, c.first, c.lines), Bytes(out));
    // Decoding leaves the input block as it was, still holding compressed data.
    EXPECT_EQ(DT::JBIG_DATA, in.getDataType());
}

INSTANTIATE_TEST_SUITE_P(Cases, JbigDecompress,
                         ::testing::Values(JbigCase{1, 1, 0, 0x08, 128}, JbigCase{9, 64, 64, 0x08, 128},
                                           JbigCase{200, 64, 0, 0x00, 16},
                                           JbigCase{1700, 130, 500, 0x48, 128},
                                           JbigCase{4961, 40, 0, 0x08, 8}));

TEST(JbigDecompressFailure, ATruncatedEntityFailsAndClearsTheOutput) {
    const PageLayout layout{PixelKind::LineArt, 800, 200, 0};
    std::vector<uint8_t> bie = Jbig(layout, 0, 200);
    // The header at the front survives the cut with its full 800 x 200 geometry, so the failure
    // has to come from the missing coded data.
    bie.resize(bie.size() / 2);
    KSRPImageBlock in, out;
    FillBlock(in, DT::JBIG_DATA, bie, false, DT::BW_BITS);
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, KSRPImageBlock::Decompress(in, out));
    EXPECT_FALSE(out.isInited());
    EXPECT_EQ(nullptr, out.getData());
}

// The entity is encoded validly as 64 x 16 and only its header is patched afterwards. 65536 x
// 32768 pixels at one bit each are 2^31 bits, which is the 256 MiB of the second case.
TEST(JbigDecompressFailure, HeaderGeometryThatCannotBeUsed) {
    const PageLayout layout{PixelKind::LineArt, 64, 16, 0};
    struct Case {
        const char* what;
        uint32_t width, height;
    } cases[] = {
        {"unknown length", 64, 0xFFFFFFFFu},
        {"256 MiB bitmap", 65536, 32768},
        {"zero width", 0, 16},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bie = Jbig(layout, 0, 16);
        scanemu::patchJbigSize(bie, &c.width, &c.height);
        KSRPImageBlock in, out;
        FillBlock(in, DT::JBIG_DATA, bie, false, DT::BW_BITS);
        EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, KSRPImageBlock::Decompress(in, out)) << c.what;
        EXPECT_FALSE(out.isInited()) << c.what;
    }
}

TEST(JbigDecompressFailure, BlockShorterThanItsHeader) {
    KSRPImageBlock in, out;
    // A JBIG1 header has 20 bytes. These 10 hold a complete width of 64 but end halfway through
    // the four-byte height, so reading on would leave the block.
    FillBlock(in, DT::JBIG_DATA, std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 64, 0, 0}, false, DT::BW_BITS);
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, KSRPImageBlock::Decompress(in, out));
    EXPECT_FALSE(out.isInited());
}

// The stream is sound, but 64 x 16 pixels decode to 8 x 16 = 128 bytes of line art, while grey
// would need 1024. The code is therefore INVALID_PARAMETER and not the UNKNOWN_ERROR of a damaged
// entity.
TEST(JbigDecompressFailure, DeclaredGreyIsRefusedByTheOutputBlock) {
    const PageLayout layout{PixelKind::LineArt, 64, 16, 0};
    KSRPImageBlock in, out;
    FillBlock(in, DT::JBIG_DATA, Jbig(layout, 0, 16), false, DT::GRAY_BYTES);
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::Decompress(in, out));
    EXPECT_FALSE(out.isInited());
}

// The name also becomes the suffix of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct JpegCase {
    const char* name;
    PixelKind kind;
    uint32_t width, lines;
    bool subsample420;
    unsigned restart;
    int tolerance;  // largest difference from libjpeg
    // Largest average difference per byte; it catches a broad drift that stays below the
    // single-byte limit.
    double meanTolerance;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const JpegCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegDecompress : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecompress, AgreesWithLibjpeg) {
    const JpegCase& c = GetParam();
    scanemu::ScannerModel model;
    model.jpegSubsample420 = c.subsample420;
    model.jpegRestartInterval = c.restart;
    const PageLayout layout{c.kind, c.width, c.lines, 2};
    const std::vector<uint8_t> stream = Jpeg(layout, 0, c.lines, model);
    const emutest::Decoded reference = emutest::decodeJpeg(stream);
    ASSERT_TRUE(reference.ok);
    const bool colour = c.kind == PixelKind::Colour;
    const DT::E target = colour ? DT::RGB_TRIPLETS : DT::GRAY_BYTES;

    KSRPImageBlock in, out;
    FillBlock(in, DT::JPEG_DATA, stream, false, target);
    ASSERT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(in, out));
    EXPECT_EQ(target, out.getDataType());
    EXPECT_EQ(c.width, out.getWidth());
    EXPECT_EQ(c.lines, out.getHeight());
    EXPECT_FALSE(out.isLastBlock());
    // Fatal on purpose: the loop below indexes the output by the reference's length and would run
    // past a shorter one.
    ASSERT_EQ(reference.pixels.size(), size_t(out.getDataSize()));
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < reference.pixels.size(); ++i) {
        const int d = std::abs(int(reference.pixels[i]) - int(out.getData()[i]));
        worst = std::max(worst, d);
        sum += d;
    }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_LE(sum / reference.pixels.size(), c.meanTolerance);
}

// The odd sizes leave partly filled blocks at the edges: 17 lines are two rows of 8 plus 1. For
// Colour420 a limit of 255 allows any single byte, so only the mean of 3.0 judges that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegDecompress,
    // libjpeg's smooth chroma upsampling differs at the pattern's sharp edges.
    ::testing::Values(JpegCase{"Grey", PixelKind::Grey, 203, 64, false, 0, 1, 0.1},
                      JpegCase{"GreyRestarts", PixelKind::Grey, 64, 17, false, 3, 1, 0.1},
                      JpegCase{"Colour444", PixelKind::Colour, 250, 64, false, 0, 3, 0.5},
                      JpegCase{"Colour420", PixelKind::Colour, 123, 33, true, 0, 255, 3.0}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return info.param.name; });

// The two mismatches end in different codes. The colour stream decodes to 32 x 16 x 3 = 1536
// bytes, more than the 512 a grey block needs, so size alone would not refuse it. The grey stream
// gives only 512 bytes where RGB triplets need 1536.
TEST(JpegDecompressFailure, DeclaredTypeThatDoesNotMatchTheStream) {
    const PageLayout colour{PixelKind::Colour, 32, 16, 0};
    KSRPImageBlock in, out;
    FillBlock(in, DT::JPEG_DATA, Jpeg(colour, 0, 16), false, DT::GRAY_BYTES);
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, KSRPImageBlock::Decompress(in, out));
    EXPECT_FALSE(out.isInited());

    const PageLayout grey{PixelKind::Grey, 32, 16, 0};
    KSRPImageBlock in2, out2;
    FillBlock(in2, DT::JPEG_DATA, Jpeg(grey, 0, 16), false, DT::RGB_TRIPLETS);
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::Decompress(in2, out2));
    EXPECT_FALSE(out2.isInited());
}

// Three kinds of damage: no JPEG markers at all, a stream cut to its first third, and a header
// claiming 65000 x 65000. That product, 4225000000, no longer fits a signed 32-bit integer. Just a
// failure is required, whichever code it carries.
TEST(JpegDecompressFailure, DamagedStreams) {
    const PageLayout grey{PixelKind::Grey, 48, 16, 0};
    const std::vector<uint8_t> good = Jpeg(grey, 0, 16);
    std::vector<uint8_t> notJpeg(good.size(), 0x55);
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 3);
    std::vector<uint8_t> huge = good;
    const uint16_t side = 65000;
    ASSERT_TRUE(scanemu::patchJpegSize(huge, &side, &side));
    for (const auto& stream : {notJpeg, cut, huge}) {
        KSRPImageBlock in, out;
        FillBlock(in, DT::JPEG_DATA, stream, false, DT::GRAY_BYTES);
        EXPECT_NE(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(in, out));
        EXPECT_FALSE(out.isInited());
    }
}

// Raw input counts as success but produces no output: the block prepared beforehand keeps its type
// and its 0x5A byte. A caller therefore can't take SUCCESS to mean that out was filled, and must
// go on using the input in that case.
TEST(Decompress, RawAndUninitialisedInputs) {
    KSRPImageBlock grey, out;
    ASSERT_EQ(KSRPRes::SUCCESS, grey.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED));
    ASSERT_EQ(KSRPRes::SUCCESS, out.init(DT::BW_BITS, 1, 8, 1, true, DT::UNDEFINED));
    out.getData()[0] = 0x5A;
    EXPECT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(grey, out));
    EXPECT_EQ(DT::BW_BITS, out.getDataType());
    EXPECT_EQ(0x5A, out.getData()[0]);

    KSRPImageBlock empty, out2;
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::Decompress(empty, out2));
    EXPECT_FALSE(out2.isInited());
}

// The output is not released implicitly, even for the same input; a caller that reuses one block
// has to call clear() between decodings.
TEST(Decompress, AnOutputStillInUseIsRefused) {
    const PageLayout layout{PixelKind::LineArt, 64, 16, 0};
    KSRPImageBlock in, out;
    FillBlock(in, DT::JBIG_DATA, Jbig(layout, 0, 16), false, DT::BW_BITS);
    ASSERT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(in, out));
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, KSRPImageBlock::Decompress(in, out));
    out.clear();
    EXPECT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(in, out));
}

// Within the scan window a block is decoded only when its header puts it inside: the granted width
// and no more lines than are left. The two blocks that claim a million and 60000 lines from a few
// bytes are refused before any decoding.
TEST(DecompressWithinTheWindow, OnlyBlocksInsideTheBoundAreDecoded) {
    const PageLayout lineArt{PixelKind::LineArt, 200, 64, 0};
    const PageLayout grey{PixelKind::Grey, 200, 64, 0};
    scanemu::ScannerModel oneStripe;
    // The stripe length matches the height patched in below, so the header describes one single
    // stripe of a million lines rather than many missing ones.
    oneStripe.jbigStripeLines = 1000000;
    std::vector<uint8_t> millionRows = Jbig(lineArt, 0, 64, oneStripe);
    const uint32_t million = 1000000;
    scanemu::patchJbigSize(millionRows, nullptr, &million);
    std::vector<uint8_t> jbigTooWide = Jbig(PageLayout{PixelKind::LineArt, 201, 64, 0}, 0, 64);
    std::vector<uint8_t> jpegLong = Jpeg(grey, 0, 64);
    const uint16_t sixtyThousand = 60000;
    ASSERT_TRUE(scanemu::patchJpegSize(jpegLong, nullptr, &sixtyThousand));
    std::vector<uint8_t> jpegNarrow = Jpeg(PageLayout{PixelKind::Grey, 199, 64, 0}, 0, 64);

    const struct {
        const char* what;
        DT::E type, target;
        std::vector<uint8_t> data;
        // In order: smallest width, largest width, lines left. {196, 204, 64} accepts a block of
        // 200 x 64, while {200, 200, 63} refuses it for one line too many. Both width limits equal
        // means an exact width.
        KSRPWindowBound bound;
        KSRPRes::E result;
    } cases[] = {
        {"JBIG inside", DT::JBIG_DATA, DT::BW_BITS, Jbig(lineArt, 0, 64), {200, 200, 64}, KSRPRes::SUCCESS},
        {"JPEG inside", DT::JPEG_DATA, DT::GRAY_BYTES, Jpeg(grey, 0, 64), {200, 200, 150}, KSRPRes::SUCCESS},
        {"width within a range",
         DT::JPEG_DATA,
         DT::GRAY_BYTES,
         Jpeg(grey, 0, 64),
         {196, 204, 64},
         KSRPRes::SUCCESS},
        {"JBIG of a million rows",
         DT::JBIG_DATA,
         DT::BW_BITS,
         millionRows,
         {200, 200, 150},
         KSRPRes::PROTOCOL_ERROR},
        {"JBIG one line more than left",
         DT::JBIG_DATA,
         DT::BW_BITS,
         Jbig(lineArt, 0, 64),
         {200, 200, 63},
         KSRPRes::PROTOCOL_ERROR},
        {"JBIG no line left",
         DT::JBIG_DATA,
         DT::BW_BITS,
         Jbig(lineArt, 0, 64),
         {200, 200, 0},
         KSRPRes::PROTOCOL_ERROR},
        {"JBIG wider", DT::JBIG_DATA, DT::BW_BITS, jbigTooWide, {200, 200, 150}, KSRPRes::PROTOCOL_ERROR},
        {"JPEG of 60000 lines",
         DT::JPEG_DATA,
         DT::GRAY_BYTES,
         jpegLong,
         {200, 200, 150},
         KSRPRes::PROTOCOL_ERROR},
        {"JPEG narrower",
         DT::JPEG_DATA,
         DT::GRAY_BYTES,
         jpegNarrow,
         {200, 200, 150},
         KSRPRes::PROTOCOL_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KSRPImageBlock in, out;
        FillBlock(in, c.type, c.data, true, c.target);
        EXPECT_EQ(c.result, KSRPImageBlock::Decompress(in, out, c.bound));
        // A refused block must leave no output behind, and there is nothing to compare, so the
        // case ends here.
        if (c.result != KSRPRes::SUCCESS) {
            EXPECT_FALSE(out.isInited());
            continue;
        }
        // Inside the bound the result is that of the unbounded decoding, byte for byte.
        KSRPImageBlock unbounded;
        // The same input can be decoded again because it isn't consumed; the second result needs
        // its own block, as out is now in use.
        ASSERT_EQ(KSRPRes::SUCCESS, KSRPImageBlock::Decompress(in, unbounded));
        EXPECT_EQ(Bytes(unbounded), Bytes(out));
        EXPECT_EQ(unbounded.getHeight(), out.getHeight());
        // The flag comes from the input block, which was filled as the last one.
        EXPECT_TRUE(out.isLastBlock());
    }
}

}  // namespace
