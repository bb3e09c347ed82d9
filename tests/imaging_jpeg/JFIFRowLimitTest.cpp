// The row limit a caller sets: a frame with more lines is refused before any decoding, its size is
// still reported, and frames within the limit decode as they do without one.
#include <gtest/gtest.h>

#include <vector>

#include "JpegReference.h"
#include "imaging/JFIFDecoder.h"

namespace jpegtest {
namespace {

TEST(JFIFRowLimit, FramesUpToTheLimitDecodeUnchangedLongerOnesAreRefused) {
    for (Sampling sampling : {Sampling::Gray, Sampling::YCbCr420}) {
        const int components = sampling == Sampling::Gray ? 1 : 3;
        EncodeOptions options;
        options.sampling = sampling;
        const std::vector<uint8_t> stream = Encode(MakePicture(40, 64, components), options);
        std::vector<uint8_t> expected;
        ASSERT_GT(OurDecode(stream, expected), 0);
        const struct {
            uint32_t limit;
            bool accepted;
        } cases[] = {{0, true}, {64, true}, {65, true}, {63, false}, {1, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "components " << components << ", limit " << c.limit);
            ImgLib::CJFIFDecoder decoder;
            decoder.SetRowLimit(c.limit);
            const int size = decoder.Decode(stream.data(), int(stream.size()), nullptr);
            EXPECT_EQ(decoder.GetWidth(), 40);
            EXPECT_EQ(decoder.GetHeight(), 64);
            if (!c.accepted) {
                EXPECT_EQ(size, 0);
                std::vector<uint8_t> out(expected.size(), 0x5A);
                EXPECT_EQ(decoder.Decode(stream.data(), int(stream.size()), out.data()), 0);
                EXPECT_EQ(out, std::vector<uint8_t>(expected.size(), 0x5A)) << "nothing written";
                continue;
            }
            ASSERT_EQ(size, int(expected.size()));
            std::vector<uint8_t> out(expected.size());
            EXPECT_EQ(decoder.Decode(stream.data(), int(stream.size()), out.data()), size);
            EXPECT_EQ(out, expected);
        }
    }
}

// A block of 16 lines whose frame says 60000: without a limit the decoder makes 60000 lines from a
// few hundred bytes.
TEST(JFIFRowLimit, ShortStreamClaimingSixtyThousandLinesIsRefused) {
    std::vector<uint8_t> stream = Encode(MakePicture(200, 16, 1), EncodeOptions());
    const size_t sof = FindMarker(stream, 0xC0);
    ASSERT_LT(sof, stream.size());
    stream[sof + 5] = 60000 >> 8;
    stream[sof + 6] = 60000 & 0xFF;
    ImgLib::CJFIFDecoder decoder;
    decoder.SetRowLimit(150);
    EXPECT_EQ(decoder.Decode(stream.data(), int(stream.size()), nullptr), 0);
    EXPECT_EQ(decoder.GetHeight(), 60000);
}

}  // namespace
}  // namespace jpegtest
