// The inverse DCT and the colour conversion give exactly the integer results written out below,
// straight from their definitions (the decoder's own loops are restructured for speed).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "imaging/Inner/JFIFColour.h"
#include "imaging/Inner/JFIFIdct.h"

namespace jpegtest {
namespace {

// floor(v * k / 8192) the 32-bit way: (v >> 13) * k + (((v & 8191) * k) >> 13), wrapping.
int32_t FloorK(int32_t v, int32_t k) {
    // The arithmetic shift rounds down and the masked part is never negative, so negative values
    // floor too: v = -1, k = 4433 gives -4433 + 4432 = -1. The low product fits in 32 bits for the
    // constants used here.
    return int32_t(uint32_t(v >> 13) * uint32_t(k) + ((uint32_t(v & 8191) * uint32_t(k)) >> 13));
}
// Extreme blocks overflow 32 bits. Going through unsigned makes the sum wrap, where signed
// overflow would be undefined.
int32_t Add(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t Sub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

// One 8-point pass; first: products K*x as they are and a0, a1 scaled by 8192; else floored products.
void Pass(const int32_t* x, int32_t* y, bool first) {
    auto mul = [first](int32_t k, int32_t v) {
        return first ? int32_t(uint32_t(k) * uint32_t(v)) : FloorK(v, k);
    };
    // The even sum carries no constant, so the first pass multiplies it by 8192 to bring it to the
    // scale of the products. The second pass floors that factor out of its products and leaves the
    // sum as it is.
    const int32_t a0 = first ? int32_t(uint32_t(Add(x[0], x[4])) * 8192u) : Add(x[0], x[4]);
    const int32_t a1 = first ? int32_t(uint32_t(Sub(x[0], x[4])) * 8192u) : Sub(x[0], x[4]);
    const int32_t b0 = Add(mul(10703, x[2]), mul(4433, x[6])), b1 = Sub(mul(4433, x[2]), mul(10703, x[6]));
    const int32_t e0 = Add(a0, b0), e3 = Sub(a0, b0), e1 = Add(a1, b1), e2 = Sub(a1, b1);
    const int32_t p = Sub(mul(2260, x[1]), mul(11363, x[7])), q = Add(mul(11363, x[1]), mul(2260, x[7]));
    const int32_t t = Sub(mul(9633, x[5]), mul(6436, x[3])), u = Add(mul(6436, x[5]), mul(9633, x[3]));
    const int32_t o0 = Add(q, u), o3 = Add(p, t);
    // Floored in both passes. The terms are summed before the multiplication, because flooring
    // each one separately could give a different last bit.
    const int32_t o1 = FloorK(Sub(Add(Sub(q, u), p), t), 5793), o2 = FloorK(Add(Sub(Sub(q, u), p), t), 5793);
    // Outputs i and 7 - i share an even term and take the odd term with opposite signs.
    const int32_t out[8] = {Add(e0, o0), Add(e1, o1), Add(e2, o2), Add(e3, o3),
                            Sub(e3, o3), Sub(e2, o2), Sub(e1, o1), Sub(e0, o0)};
    for (int i = 0; i < 8; ++i) y[i] = out[i];
}

void ReferenceIdct(const int16_t* coef, uint8_t* out) {
    int32_t mid[64];
    // Columns must come first: the second pass rounds differently, so swapping the passes could
    // change the results.
    for (int c = 0; c < 8; ++c) {
        int32_t x[8], y[8];
        for (int r = 0; r < 8; ++r) x[r] = coef[r * 8 + c];
        Pass(x, y, true);
        for (int r = 0; r < 8; ++r) mid[r * 8 + c] = y[r];
    }
    for (int r = 0; r < 8; ++r) {
        int32_t y[8];
        Pass(mid + r * 8, y, false);
        for (int c = 0; c < 8; ++c) {
            // 0x808000 is 128 * 65536 plus half of 65536: it moves samples to the unsigned range
            // and rounds the shift. A lone first coefficient of 64 becomes 64 * 8192 = 524288
            // after both passes, which gives 8 + 128 = 136.
            const int32_t v = int32_t(uint32_t(y[c]) + 0x808000u) >> 16;
            out[r * 8 + c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}

TEST(JFIFArithmetic, InverseDctMatchesDefinition) {
    std::mt19937 rng(5);
    // Dense, sparse (low frequencies only, single coefficients, DC only) and extreme blocks.
    for (int n = 0; n < 30000; ++n) {
        int16_t coef[64] = {};
        const int kind = n % 6;
        // Tied to kind, since 3 divides 6: dense and first-coefficient-only blocks span all 16-bit
        // values, the 4x4 corner spans -2048 to 2047, and the 1-in-16 sparse blocks and the 6x6
        // corner span -64 to 63. Kind 4 ignores it and uses only the two extremes.
        const int range = n % 3 == 0 ? 32768 : (n % 3 == 1 ? 2048 : 64);
        for (int i = 0; i < 64; ++i) {
            const int r = i / 8, c = i % 8;
            const bool used = kind == 0 || (kind == 1 && r < 4 && c < 4) || (kind == 5 && r < 6 && c < 6) ||
                              (kind == 2 && rng() % 16 == 0) || (kind == 3 && i == 0) ||
                              (kind == 4 && rng() % 2 == 0);
            if (!used) continue;
            coef[i] = kind == 4 ? int16_t(rng() % 2 ? 32767 : -32768)
                                : int16_t(int32_t(rng() % uint32_t(2 * range)) - range);
        }
        uint8_t expected[64], got[64], dcOnly[64];
        ReferenceIdct(coef, expected);
        ImgLib::Inner::JFIFInverseDct(coef, got, 8);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(got[i], expected[i]) << "block " << n << " sample " << i;
        // The reduced transforms are compared only on blocks whose coefficients are zero outside
        // their 4x4 or 6x6 corner, where they must equal the full one bit for bit.
        if (kind == 1 || kind == 5) {
            (kind == 1 ? ImgLib::Inner::JFIFInverseDct4 : ImgLib::Inner::JFIFInverseDct6)(coef, got, 8);
            for (int i = 0; i < 64; ++i) ASSERT_EQ(got[i], expected[i]) << "block " << n << " sample " << i;
        }
        if (kind == 3) {
            ImgLib::Inner::JFIFInverseDctDcOnly(coef[0], dcOnly, 8);
            for (int i = 0; i < 64; ++i) ASSERT_EQ(dcOnly[i], expected[i]) << "block " << n;
        }
    }
}

TEST(JFIFArithmetic, ColourConversionMatchesDefinition) {
    auto clamp = [](int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    // Steps of 3 and 5 shorten the run and still reach both 0 and 255, as 255 is a multiple of
    // each.
    for (int y = 0; y < 256; y += 3) {
        for (int cb = 0; cb < 256; ++cb) {
            for (int cr = 0; cr < 256; cr += 5) {
                uint8_t rgb[3];
                ImgLib::Inner::JFIFChroma(uint8_t(cb), uint8_t(cr)).Put(uint8_t(y), rgb);
                // The added 32768 is half a unit, so the shift rounds to nearest. With y = 100 and
                // cr = 138, red is (6586368 + 918810) >> 16 = 114. Green sums both chroma products
                // before its single shift, so it is rounded once.
                const int32_t yy = y * 65536 + 32768;
                ASSERT_EQ(rgb[0], clamp((yy + 91881 * (cr - 128)) >> 16)) << y << " " << cb << " " << cr;
                ASSERT_EQ(rgb[1], clamp((yy - 22554 * (cb - 128) - 46802 * (cr - 128)) >> 16));
                ASSERT_EQ(rgb[2], clamp((yy + 116130 * (cb - 128)) >> 16));
            }
        }
    }
}

}  // namespace
}  // namespace jpegtest
