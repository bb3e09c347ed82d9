#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Cmn/KSRPSDK/Inner/KSRPTripletSwap.h"

using KestrinFramework::KSRPSDK::Inner::SwapTripletEnds;

namespace {

const size_t kGuard = 32;

// Pixels starting `shift` bytes into a buffer with guard bytes on both sides.
std::vector<uint8_t> Buffer(unsigned pixels, size_t shift) {
    std::vector<uint8_t> b(shift + 3 * size_t(pixels) + 2 * kGuard);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 151 + (i >> 8) * 7 + 3);
    return b;
}

}  // namespace

// Every count around the wide rounds (30 pixels), at every start alignment: each pixel has its ends
// swapped, its middle kept, and no byte beside the pixels changes.
TEST(TripletSwap, MatchesByteSwapForEveryLengthAndAlignment) {
    for (size_t shift = 0; shift < 16; ++shift) {
        for (unsigned pixels = 0; pixels <= 200; ++pixels) {
            std::vector<uint8_t> b = Buffer(pixels, shift);
            std::vector<uint8_t> expected = b;
            uint8_t* first = expected.data() + kGuard + shift;
            for (unsigned i = 0; i < pixels; ++i) std::swap(first[3 * i], first[3 * i + 2]);
            SwapTripletEnds(b.data() + kGuard + shift, pixels);
            ASSERT_EQ(b, expected) << pixels << " pixels at offset " << shift;
        }
    }
}

// A colour row of a 600 dpi page, twice: the second swap restores the row.
TEST(TripletSwap, WholeRowTwiceIsTheRow) {
    const unsigned pixels = 4962 * 8;
    std::vector<uint8_t> b = Buffer(pixels, 1);
    const std::vector<uint8_t> original = b;
    SwapTripletEnds(b.data() + kGuard + 1, pixels);
    EXPECT_EQ(b[kGuard + 1], original[kGuard + 3]);
    EXPECT_EQ(b[kGuard + 1 + 3 * (pixels - 1)], original[kGuard + 3 + 3 * (pixels - 1)]);
    SwapTripletEnds(b.data() + kGuard + 1, pixels);
    EXPECT_EQ(b, original);
}
