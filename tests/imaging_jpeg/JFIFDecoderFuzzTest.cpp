// Byte flips and cuts over libjpeg-encoded streams: every result is 0 or the image size, and nothing
// is read or written outside the buffers (the sanitizer build checks that).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "JpegReference.h"
#include "imaging/JFIFDecoder.h"

namespace jpegtest {
namespace {

TEST(JFIFDecoderFuzz, ByteFlipsAndCuts) {
    std::vector<std::vector<uint8_t>> seeds;
    EncodeOptions grey;
    grey.restartInterval = 1;
    seeds.push_back(Encode(MakePicture(17, 9, 1), grey));
    EncodeOptions c420;
    c420.sampling = Sampling::YCbCr420;
    seeds.push_back(Encode(MakePicture(20, 20, 3), c420));
    EncodeOptions c444;
    c444.sampling = Sampling::YCbCr444;
    c444.optimize = true;
    c444.restartInterval = 3;
    seeds.push_back(Encode(MakePicture(24, 16, 3), c444));

    std::mt19937 rng(20261227);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int decoded = 0, refused = 0, iterations = 0;
    for (; iterations < 30000 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        std::vector<uint8_t> s = seeds[size_t(iterations) % seeds.size()];
        const int flips = 1 + int(rng() % 3);
        for (int f = 0; f < flips; ++f) s[rng() % s.size()] ^= uint8_t(1 + rng() % 255);
        if (rng() % 8 == 0) s.resize(2 + rng() % (s.size() - 2));

        ImgLib::CJFIFDecoder decoder;
        const int size = decoder.Decode(s.data(), int(s.size()), nullptr);
        ASSERT_GE(size, 0);
        if (size == 0 || size > (4 << 20)) {
            ++refused;
            continue;
        }
        std::vector<uint8_t> out(static_cast<size_t>(size));  // exactly the size: overruns hit the redzone
        const int result = decoder.Decode(s.data(), int(s.size()), out.data());
        ASSERT_TRUE(result == 0 || result == size) << "iteration " << iterations << ": " << result;
        (result == 0 ? refused : decoded)++;
    }
    RecordProperty("iterations", iterations);
    RecordProperty("decoded", decoded);
    // Both outcomes must occur, or the loop tested nothing.
    EXPECT_GT(decoded, 100) << iterations << " iterations";
    EXPECT_GT(refused, 100) << iterations << " iterations";
}

}  // namespace
}  // namespace jpegtest
