// Byte flips in jbigkit-made images: whatever the bytes say, the decoder stays inside its buffers
// (the sanitizer build checks that), returns no more than the image holds and gives a clean result.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "imaging_jbig/JbigReference.h"

using namespace jbigtest;

namespace {

std::vector<Bytes> Seeds() {
    return {
        Encode(testpages::TextPage(200, 80, 1, 12), "-q -p 8 -s 16"),
        Encode(testpages::PeriodicPage(400, 140, 40, 2), "-q -p 64 -m 127 -s 64"),
        Encode(testpages::TextPage(120, 90, 3, 12), "-q -p 8 -s 8 -Y 4294967295"),
        Encode(testpages::DitheredPage(70, 40, 4), "-q -p 72 -r -s 8 -C 'fuzz'"),
    };
}

uint64_t BytesBound(const Bytes& bie) {
    uint64_t rowBytes = (uint64_t(bie[4]) << 24 | bie[5] << 16 | bie[6] << 8 | bie[7]) / 8 + 1;
    uint64_t rows = uint64_t(bie[8]) << 24 | bie[9] << 16 | bie[10] << 8 | bie[11];
    return rows == 0xFFFFFFFF ? ImgLib::CJBIG::kMaxBitmapBytes : rowBytes * rows;
}

TEST(Fuzz, ByteFlipsDecodeSafely) {
    const std::vector<Bytes> seeds = Seeds();
    std::mt19937 rng(20261227);
    ImgLib::CJBIG reused(64);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    unsigned iterations = 0;
    for (; iterations < 4000 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        Bytes bie = seeds[iterations % seeds.size()];
        unsigned flips = 1 + rng() % 4;
        for (unsigned i = 0; i < flips; ++i) {
            // Mostly the stripe data; sometimes the header's template, order and option bytes.
            size_t at = rng() % 8 == 0 ? 16 + rng() % 4 : 20 + rng() % (bie.size() - 20);
            bie[at] ^= uint8_t(1u << (rng() % 8));
            if (rng() % 4 == 0) bie[at] = rng() % 2 ? 0xFF : uint8_t(rng() % 8);  // marker-like bytes
        }
        const uint64_t bound = BytesBound(bie);
        ImgLib::CJBIG fresh(64);
        Raster whole = DecodeWhole(fresh, bie);
        ASSERT_LE(whole.bits.size(), bound) << "iteration " << iterations;
        std::uniform_int_distribution<size_t> size(1, 40);
        Raster chunked = DecodeOurs(reused, bie, [&] { return size(rng); });
        ASSERT_LE(chunked.bits.size(), bound) << "iteration " << iterations;
    }
    EXPECT_GE(iterations, 200u) << "too few iterations to mean anything";
}

}  // namespace
