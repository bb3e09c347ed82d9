// Our decoder against libjpeg (integer IDCT, no fancy upsampling) on streams libjpeg encoded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "JpegReference.h"
#include "imaging/JFIFDecoder.h"

namespace jpegtest {
namespace {

struct DiffCase {
    std::string name;
    int width;
    int height;
    EncodeOptions options;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

std::string SamplingName(Sampling s) {
    switch (s) {
        case Sampling::Gray:
            return "Gray";
        case Sampling::YCbCr444:
            return "YCbCr444";
        case Sampling::YCbCr420:
            return "YCbCr420";
        default:
            return "YCbCr422";
    }
}

// Each layout yields the six sizes with default options plus six variants at 131x67, so 36 cases
// in all. The name becomes the test name, so it has to be unique and hold only letters, digits and
// underscores, as in "YCbCr420_17x9".
std::vector<DiffCase> DiffCases() {
    std::vector<DiffCase> cases;
    const Sampling layouts[] = {Sampling::Gray, Sampling::YCbCr444, Sampling::YCbCr420};
    // Sizes that are no multiple of the MCU leave blocks partly outside the picture: 17x9 in 4:2:0
    // takes two 16-pixel MCUs across, and the second carries one visible column.
    const int sizes[][2] = {{1, 1}, {8, 8}, {9, 9}, {17, 9}, {20, 20}, {131, 67}};
    for (Sampling s : layouts) {
        const std::string n = SamplingName(s);
        for (const auto& size : sizes) {
            EncodeOptions o;
            o.sampling = s;
            cases.push_back(
                {n + "_" + std::to_string(size[0]) + "x" + std::to_string(size[1]), size[0], size[1], o});
        }
        auto variant = [&](const std::string& tag, auto change) {
            EncodeOptions o;
            o.sampling = s;
            change(o);
            cases.push_back({n + "_" + tag, 131, 67, o});
        };
        variant("RestartEveryRow", [](EncodeOptions& o) { o.restartRows = 1; });
        // 131 pixels make 17 MCUs a row at 8 pixels each, and 9 at 16 pixels in 4:2:0. Both are
        // odd, so an interval of 2 runs across row ends.
        variant("RestartEvery2Mcus", [](EncodeOptions& o) { o.restartInterval = 2; });
        variant("Optimized", [](EncodeOptions& o) { o.optimize = true; });
        variant("Quality100", [](EncodeOptions& o) { o.quality = 100; });
        variant("Quality30", [](EncodeOptions& o) { o.quality = 30; });
        // The payload ends in the two bytes of an EOI marker, so a decoder has to step over the
        // segment by its length instead of looking for 0xFF pairs inside it.
        variant("Comments", [](EncodeOptions& o) { o.comment = std::string(300, 'c') + "\xff\xd9"; });
    }
    return cases;
}

// Grey differs from libjpeg's integer IDCT by at most 1, colour by at most 3; the mean stays small.
void ExpectCloseToReference(const std::vector<uint8_t>& stream, int width, int height, int components) {
    Picture ref;
    ASSERT_TRUE(ReferenceDecode(stream, ref));
    ASSERT_EQ(ref.components, components);
    ImgLib::CJFIFDecoder decoder;
    const int size = width * height * components;
    // The null output asks for the size only; the getters below are read before any sample is
    // written.
    ASSERT_EQ(decoder.Decode(stream.data(), int(stream.size()), nullptr), size);
    EXPECT_EQ(decoder.GetWidth(), width);
    EXPECT_EQ(decoder.GetHeight(), height);
    EXPECT_EQ(decoder.GetRawSize(), size);
    EXPECT_EQ(decoder.GetBitCount(), 8 * components);
    // 64 guard bytes follow the image; a changed one means that the decoder wrote beyond the size
    // it reported.
    std::vector<uint8_t> out(size_t(size) + 64, 0xA5);
    ASSERT_EQ(decoder.Decode(stream.data(), int(stream.size()), out.data()), size);
    for (size_t i = size_t(size); i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "written past the image";

    const int tolerance = components == 1 ? 1 : 3;
    int worst = 0;
    double total = 0;
    for (int i = 0; i < size; ++i) {
        const int d = std::abs(int(out[size_t(i)]) - int(ref.samples[size_t(i)]));
        if (d > worst) worst = d;
        total += d;
        // The first sample out of range ends the comparison, so a broken stream gives one message.
        // The position follows from the index: with width 20 and 3 components, sample 125 is in
        // pixel 41, at x 1, y 2.
        if (d > tolerance) {
            ADD_FAILURE() << "sample " << i << " (x " << (i / components) % width << ", y "
                          << i / components / width << "): ours " << int(out[size_t(i)]) << ", libjpeg "
                          << int(ref.samples[size_t(i)]);
            return;
        }
    }
    // One rounding step in a handful of samples says nothing about the mean.
    if (size >= 4096) {
        // At 131x67 grey there are 8777 samples, so the summed difference has to stay under about
        // 439. A lasting bias of one step fails here even though it passes the tolerance for a
        // single sample.
        EXPECT_LT(total / size, 0.05) << "worst " << worst;
    }
}

class JFIFDecoderDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(JFIFDecoderDiff, MatchesLibjpeg) {
    const DiffCase& c = GetParam();
    const int components = c.options.sampling == Sampling::Gray ? 1 : 3;
    const std::vector<uint8_t> stream = Encode(MakePicture(c.width, c.height, components), c.options);
    ASSERT_FALSE(stream.empty());
    ExpectCloseToReference(stream, c.width, c.height, components);
}

INSTANTIATE_TEST_SUITE_P(Streams, JFIFDecoderDiff, ::testing::ValuesIn(DiffCases()),
                         [](const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

// A 600 dpi A4 page, as the scanner sends it.
void ExpectA4PageClose(Sampling s) {
    const int components = s == Sampling::Gray ? 1 : 3;
    EncodeOptions o;
    o.sampling = s;
    // 4960x7016 in colour is 104,398,080 bytes. The height is 438.5 MCU rows in 4:2:0, so the last
    // row is half outside the page.
    const std::vector<uint8_t> stream = Encode(MakePicture(4960, 7016, components, 7), o);
    ExpectCloseToReference(stream, 4960, 7016, components);
}

TEST(JFIFDecoderPage, A4At600DpiGrey) {
    ExpectA4PageClose(Sampling::Gray);
}
TEST(JFIFDecoderPage, A4At600Dpi420) {
    ExpectA4PageClose(Sampling::YCbCr420);
}

// Restart markers change the entropy-coded bytes, never the samples.
TEST(JFIFDecoderRestart, SameSamplesWithAndWithoutRestartMarkers) {
    for (Sampling s : {Sampling::Gray, Sampling::YCbCr444, Sampling::YCbCr420}) {
        SCOPED_TRACE(SamplingName(s));
        const int components = s == Sampling::Gray ? 1 : 3;
        const Picture picture = MakePicture(203, 160, components, 3);
        EncodeOptions plain;
        plain.sampling = s;
        const std::vector<uint8_t> base = Encode(picture, plain);
        ASSERT_GT(CountMarkers(base, 0x00, 0x00), 0) << "no stuffed 0xFF byte in the entropy-coded data";
        std::vector<uint8_t> expected;
        ASSERT_EQ(OurDecode(base, expected), 203 * 160 * components);

        for (int variant = 0; variant < 3; ++variant) {
            EncodeOptions o = plain;
            if (variant == 0) o.restartInterval = 2;
            if (variant == 1) o.restartInterval = 1;
            // One MCU row per interval gives the fewest markers: 160 lines in 4:2:0 are 10 rows
            // with 9 markers between them, so RST0 to RST7 all occur and the count starts over
            // once.
            if (variant == 2) o.restartRows = 1;
            const std::vector<uint8_t> stream = Encode(picture, o);
            for (int m = 0xD0; m <= 0xD7; ++m)
                ASSERT_GT(CountMarkers(stream, uint8_t(m), uint8_t(m)), 0) << "variant " << variant;
            std::vector<uint8_t> out;
            ASSERT_EQ(OurDecode(stream, out), 203 * 160 * components) << "variant " << variant;
            EXPECT_TRUE(out == expected) << "variant " << variant;
        }
    }
}

}  // namespace
}  // namespace jpegtest
