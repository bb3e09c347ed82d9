// The texts, levels and loggers of the image blocks' refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "LogLinesFixture.h"

using namespace KestrinFramework::KSRPSDK;
// A run of refused calls on image blocks is made in a fixed order, and the log lines collected by
// the fixture are compared with the expected list. Each expected line joins level, logger,
// function and text with bars. Result codes are ignored here.
typedef KSRPImageBlockDataType DT;

namespace {

class ImageBlockLog : public LogLinesFixture {};

TEST_F(ImageBlockLog, RefusalsSayWhatWasWrong) {
    KSRPImageBlock block;
    // 17 pixels take 3 bytes a row, so 10 rows need 30 bytes, one more than given.
    block.init(DT::BW_BITS, 29, 17, 10, false, DT::UNDEFINED);
    block.init(DT::NULL_DATA, 1, 0, 0, false, DT::UNDEFINED);
    block.init(DT::JBIG_DATA, 10, 1, 0, false, DT::BW_BITS);
    block.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED);
    // The call before this one succeeds and logs nothing; repeating it is refused because the
    // block is now in use.
    block.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED);
    KSRPImageBlock::ConvertColorDataToBGRTriplets(block);
    KSRPImageBlock empty, out;
    KSRPImageBlock::ConvertColorDataToRGBTriplets(empty);
    KSRPImageBlock::Decompress(empty, out);
    KSRPImageBlock jbig;
    jbig.init(DT::JBIG_DATA, 20, 0, 0, false, DT::BW_BITS);  // a header of zeros: no geometry
    KSRPImageBlock::Decompress(jbig, out);

    const std::vector<std::string> expected = {
        "ERROR|KF_KSRP_SDK|init|KSRPImageBlock::init: wrong usage, data size is less than image size",
        "ERROR|KF_KSRP_SDK|init|KSRPImageBlock::init: wrong usage, invalid parameters",
        "ERROR|KF_KSRP_SDK|init|KSRPImageBlock::init: wrong usage, invalid parameters for compressed type",
        "ERROR|KF_KSRP_SDK|init|KSRPImageBlock::init: wrong usage, block is not freed",
        "INFO|KF_KSRP_SDK|ConvertColorDataToBGRTriplets|[WARNING] "
        "KSRPImageBlock::ConvertColorDataToBGRTriplets: block type (GRAY_BYTES) is not color",
        "INFO|KF_KSRP_SDK|ConvertColorDataToRGBTriplets|[WARNING] "
        "KSRPImageBlock::ConvertColorDataToRGBTriplets: block size is not inited",
        "INFO|KF_KSRP_SDK|Decompress|[WARNING] KSRPImageBlock::Decompress: block size is not inited",
        "WARN|KF_KSRP_SDK|Decompress|KSRPImageBlock::Decompress: wrong image parameters (size = 0, width = "
        "0, "
        "height = 0)",
    };
    // Order and count matter too: a new refusal above needs its line at the matching place.
    EXPECT_EQ(expected, logLines());
}

}  // namespace
