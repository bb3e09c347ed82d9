// Raw blocks are read into a buffer that is not zeroed first; what a failed read leaves must still be
// the bytes that arrived, then zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/ksrp_session/SessionFixture.h"

namespace sessiontest {
namespace {

class UnfilledBlock : public SessionFixture {};

TEST_F(UnfilledBlock, ReadCutShortLeavesTheArrivedBytesThenZeros) {
    const uint32_t arrived = 1000;
    Start("compressions = 0x01\nfault READ_IMAGE #1 close_after=" + std::to_string(arrived));
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(KSRPParamImageComposition::GRAY)));
    // Storage the block keeps from an earlier use, full of a pattern the read must not leave behind.
    KSRPImageBlock block;
    ASSERT_EQ(KSRPRes::SUCCESS, block.init(KSRPImageBlockDataType::GRAY_BYTES, 1 << 20, 1, 1, false,
                                           KSRPImageBlockDataType::UNDEFINED));
    std::memset(block.getData(), 0xAA, 1 << 20);
    block.clear();

    EXPECT_NE(KSRPRes::SUCCESS, session->getImageBlock(KSRPOutputConversionType::NO_CONVERSION, block));
    ASSERT_EQ(KSRPImageBlockDataType::GRAY_BYTES, block.getDataType());
    const unsigned size = unsigned(block.getDataBufferSize());
    ASSERT_GT(size, arrived);
    const std::vector<uint8_t> sent = SentRows(0);
    ASSERT_GE(sent.size(), arrived);
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + arrived, block.getData()));
    EXPECT_TRUE(std::all_of(block.getData() + arrived, block.getData() + size,
                            [](unsigned char b) { return b == 0; }));
}

// A colour block is reordered while it arrives; a read cut short still leaves a block whose type names
// the order of its bytes: what arrived, then zeros, all in the order asked for.
TEST_F(UnfilledBlock, ColourCutShortIsInTheAskedOrderThroughout) {
    const uint32_t arrived = 1000;  // not a whole number of pixels
    Start("compressions = 0x01\nfault READ_IMAGE #1 close_after=" + std::to_string(arrived));
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(KSRPParamImageComposition::RGB)));
    KSRPImageBlock block;
    EXPECT_NE(KSRPRes::SUCCESS, session->getImageBlock(KSRPOutputConversionType::BGR_TRIPLETS, block));
    ASSERT_EQ(KSRPImageBlockDataType::BGR_TRIPLETS, block.getDataType());
    const unsigned size = unsigned(block.getDataSize());
    ASSERT_GT(size, arrived);
    std::vector<uint8_t> expected = SentRows(0);
    ASSERT_GE(expected.size(), size);
    expected.resize(size);
    std::fill(expected.begin() + arrived, expected.end(), 0);
    for (size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.getData()));
}

}  // namespace
}  // namespace sessiontest
