// The texts, levels and loggers of the image blocks' refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework::KSRPSDK;
using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;
using KestrinFramework::Logger::SLoggerData;
typedef KSRPImageBlockDataType DT;

namespace {

class ImageBlockLog : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        SLoggerData data;
        for (const auto& [name, value] : configProperties("TRACE"))
            data.setProperty(TKFString<char>(name.c_str()), TKFString<char>(value.c_str()));
        data.setProperty("log4cplus.appender.F.layout.ConversionPattern", "%p|%c|%M|%m%n");
        data.setProperty("log4cplus.appender.F.ImmediateFlush", "true");
        SLogger::Configure(data);
    }
};

TEST_F(ImageBlockLog, RefusalsSayWhatWasWrong) {
    KSRPImageBlock block;
    block.init(DT::BW_BITS, 29, 17, 10, false, DT::UNDEFINED);
    block.init(DT::NULL_DATA, 1, 0, 0, false, DT::UNDEFINED);
    block.init(DT::JBIG_DATA, 10, 1, 0, false, DT::BW_BITS);
    block.init(DT::GRAY_BYTES, 4, 2, 2, false, DT::UNDEFINED);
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
    EXPECT_EQ(expected, logLines());
}

}  // namespace
