// Colour blocks put into triplet order piece by piece, as their bytes arrive: whatever the pieces,
// the result equals the conversion of the whole block, and nothing beyond the arrived bytes is touched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Cmn/KSRPSDK/Inner/KSRPColorReorder.h"
#include "Cmn/KSRPSDK/KSRPImageBlock.h"

namespace {

using namespace KestrinFramework::KSRPSDK;
typedef KSRPImageBlockDataType DT;

// Independent of the code under test: per pixel, planes or triplets into the target triplet order.
std::vector<unsigned char> Expected(const std::vector<unsigned char>& in, DT::E from, DT::E to,
                                    unsigned width, unsigned height) {
    std::vector<unsigned char> out(in);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const size_t row = size_t(y) * width * 3;
            unsigned char r, g, b;
            if (from == DT::RGB_LINES) {
                r = in[row + x];
                g = in[row + width + x];
                b = in[row + 2 * width + x];
            } else {
                const unsigned char* p = &in[row + 3 * x];
                r = from == DT::RGB_TRIPLETS ? p[0] : p[2];
                g = p[1];
                b = from == DT::RGB_TRIPLETS ? p[2] : p[0];
            }
            unsigned char* q = &out[row + 3 * x];
            q[0] = to == DT::RGB_TRIPLETS ? r : b;
            q[1] = g;
            q[2] = to == DT::RGB_TRIPLETS ? b : r;
        }
    return out;
}

struct ReorderCase {
    DT::E from;
    DT::E to;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const ReorderCase& c, std::ostream* os) {
    *os << DT::toString(c.from) << "_to_" << DT::toString(c.to);
}

class ColourReorder : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(ColourReorder, AnyPiecesGiveTheWholeConversion) {
    const ReorderCase c = GetParam();
    const unsigned width = 37, height = 5;
    const unsigned size = width * 3 * height;
    std::vector<unsigned char> source(size);
    for (unsigned i = 0; i < size; ++i) source[i] = static_cast<unsigned char>(i * 89 + 7);
    const std::vector<unsigned char> expected = Expected(source, c.from, c.to, width, height);

    for (unsigned piece : {1u, 2u, 3u, 4u, 100u, 111u, 112u, 333u, size}) {
        SCOPED_TRACE(piece);
        KSRPImageBlock block;
        ASSERT_EQ(KSRPRes::SUCCESS, block.init(c.from, size, width, height, false, DT::UNDEFINED));
        // The bytes not yet arrived are marked, so converting ahead of them would show.
        std::memset(block.getData(), 0xEE, size);
        KestrinFramework::KSRPSDK::Inner::KSRPColorReorder reorder(block, c.to);
        ASSERT_EQ(KSRPRes::SUCCESS, reorder.prepare());
        for (unsigned received = 0; received < size;) {
            const unsigned next = std::min(size, received + piece);
            std::memcpy(block.getData() + received, source.data() + received, next - received);
            received = next;
            reorder.arrived(received);
            for (unsigned i = received; i < size; ++i) ASSERT_EQ(0xEE, block.getData()[i]) << i;
        }
        EXPECT_EQ(c.from, block.getDataType());
        reorder.finish();
        EXPECT_EQ(c.to, block.getDataType());
        EXPECT_EQ(c.to, block.getUncompressedDataType());
        EXPECT_EQ(expected, std::vector<unsigned char>(block.getData(), block.getData() + size));
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ColourReorder,
                         ::testing::Values(ReorderCase{DT::RGB_LINES, DT::RGB_TRIPLETS},
                                           ReorderCase{DT::RGB_LINES, DT::BGR_TRIPLETS},
                                           ReorderCase{DT::RGB_TRIPLETS, DT::BGR_TRIPLETS},
                                           ReorderCase{DT::BGR_TRIPLETS, DT::RGB_TRIPLETS},
                                           ReorderCase{DT::RGB_TRIPLETS, DT::RGB_TRIPLETS}));

TEST(ColourReorderLimits, CountsPastTheBlockAndRepeatsChangeNothingTwice) {
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::RGB_TRIPLETS, 6, 2, 1, false, DT::UNDEFINED));
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(block.getData(), pixels, 6);
    KestrinFramework::KSRPSDK::Inner::KSRPColorReorder reorder(block, DT::BGR_TRIPLETS);
    ASSERT_EQ(KSRPRes::SUCCESS, reorder.prepare());
    reorder.arrived(3);
    reorder.arrived(3);
    reorder.arrived(1000);
    reorder.finish();
    const unsigned char swapped[] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(0, std::memcmp(block.getData(), swapped, 6));
}

TEST(ColourReorderLimits, BytesPastTheImageAreLeftAsTheyAre) {
    // A buffer of 2 x 2 pixels and 7 bytes more, as a read of the whole buffer fills it: only the
    // image's own bytes change order.
    const unsigned size = 12 + 7;
    std::vector<unsigned char> source(size);
    for (unsigned i = 0; i < size; ++i) source[i] = static_cast<unsigned char>(i + 1);
    for (DT::E from : {DT::RGB_TRIPLETS, DT::RGB_LINES}) {
        SCOPED_TRACE(DT::toString(from));
        KSRPImageBlock block;
        ASSERT_EQ(KSRPRes::SUCCESS, block.init(from, size, 2, 2, false, DT::UNDEFINED));
        std::memcpy(block.getData(), source.data(), size);
        KestrinFramework::KSRPSDK::Inner::KSRPColorReorder reorder(block, DT::BGR_TRIPLETS);
        ASSERT_EQ(KSRPRes::SUCCESS, reorder.prepare());
        for (unsigned received = 5; received <= size; received += 5) reorder.arrived(received);
        reorder.finish();
        const std::vector<unsigned char> expected = Expected(source, from, DT::BGR_TRIPLETS, 2, 2);
        EXPECT_EQ(expected, std::vector<unsigned char>(block.getData(), block.getData() + size));
    }
}

TEST(ColourReorderLimits, UnpreparedReorderLeavesTheBlockAlone) {
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED));
    std::memcpy(block.getData(), "\1\2\3\4", 4);
    block.updateDataType(DT::RGB_LINES);  // planes of 2 x 2 pixels need 12 bytes
    KestrinFramework::KSRPSDK::Inner::KSRPColorReorder reorder(block, DT::RGB_TRIPLETS);
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, reorder.prepare());
    // As if the planes had all arrived: a conversion now would write past the 4 bytes.
    reorder.arrived(12);
    reorder.finish();
    EXPECT_EQ(DT::RGB_LINES, block.getDataType());
    EXPECT_EQ(0, std::memcmp(block.getData(), "\1\2\3\4", 4));
}

}  // namespace
