// Raw blocks are read into a buffer that is not zeroed first; what a failed read leaves must still be
// the bytes that arrived, then zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

}  // namespace
}  // namespace sessiontest
