#include "imaging/Inner/JFIFIdct.h"

namespace ImgLib::Inner {

namespace {

// sqrt(2)*cos and sqrt(2)*sin of pi/16, 3pi/16 and pi/8, and 1/sqrt(2), times 8192.
constexpr int32_t kC1 = 11363, kS1 = 2260, kC3 = 9633, kS3 = 6436, kC2 = 10703, kS2 = 4433, kR2 = 5793;

// floor(x * k / 8192), wrapped to 32 bits like the 32-bit split form (x >> 13) * k + ((x & 8191) * k >> 13).
inline uint32_t FloorMul(uint32_t x, int32_t k) {
    return uint32_t((int64_t(int32_t(x)) * k) >> 13);
}

// The output shift adds the level shift 128 and one half: (y + 0x808000) >> 16. The bias rides
// along from the first column of the first pass (every output sums that column's x0 once), and
// the clamp to 0..255 of the shifted value (mod 2^16 under the wrap) is a table.
constexpr uint32_t kOutputBias = 0x808000;

struct ClampTable {
    uint8_t v[65536] = {};
    constexpr ClampTable() {
        for (int i = 0; i < 65536; ++i) {
            const int s = i < 32768 ? i : i - 65536;
            v[i] = uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
        }
    }
};
constexpr ClampTable kClamp;

// The same in 32-bit arithmetic for |v| < 2^31 and k < 2^14, as in the first pass.
inline int32_t FloorMulNarrow(int32_t v, int32_t k) {
    return (v >> 13) * k + (((v & 8191) * k) >> 13);
}

inline uint8_t Sample(uint32_t biased) {
    return kClamp.v[biased >> 16];
}

// N: only rows and columns 0..N-1 hold coefficients. Products of the zeros are zero, so leaving them
// out changes no result. Only the sparsest blocks test for zero rows: on noisy content that branch
// mispredicts. The column pass runs over whole groups of four columns, which compilers vectorise.
template <int N>
inline void InverseDct(const int16_t* coef, uint8_t* out, int stride) {
    constexpr bool Low = N <= 4;
    constexpr int kColumns = N <= 4 ? 4 : 8;
    // Columns: with 16-bit inputs every product and partial sum stays within 31 bits.
    int32_t ws[64];
    for (int c = 0; c < kColumns; ++c) {
        const int16_t* x = coef + c;
        int32_t* w = ws + c;
        const int32_t x0 = x[0], x1 = x[8], x2 = x[16], x3 = x[24];
        const int32_t x4 = N > 4 ? x[32] : 0, x5 = N > 5 ? x[40] : 0, x6 = N > 6 ? x[48] : 0,
                      x7 = N > 7 ? x[56] : 0;
        const int32_t a0 = (x0 + x4) * 8192, a1 = (x0 - x4) * 8192;
        const int32_t b0 = kC2 * x2 + kS2 * x6, b1 = kS2 * x2 - kC2 * x6;
        const int32_t e0 = a0 + b0, e3 = a0 - b0, e1 = a1 + b1, e2 = a1 - b1;
        const int32_t p = kS1 * x1 - kC1 * x7, q = kC1 * x1 + kS1 * x7;
        const int32_t t = kC3 * x5 - kS3 * x3, u = kS3 * x5 + kC3 * x3;
        const int32_t o0 = q + u, o3 = p + t;
        const int32_t o1 = FloorMulNarrow(q - u + p - t, kR2);
        const int32_t o2 = FloorMulNarrow(q - u - p + t, kR2);
        // The last sums may pass 31 bits on damaged data: they wrap.
        w[0] = int32_t(uint32_t(e0) + uint32_t(o0));
        w[8] = int32_t(uint32_t(e1) + uint32_t(o1));
        w[16] = int32_t(uint32_t(e2) + uint32_t(o2));
        w[24] = int32_t(uint32_t(e3) + uint32_t(o3));
        w[32] = int32_t(uint32_t(e3) - uint32_t(o3));
        w[40] = int32_t(uint32_t(e2) - uint32_t(o2));
        w[48] = int32_t(uint32_t(e1) - uint32_t(o1));
        w[56] = int32_t(uint32_t(e0) - uint32_t(o0));
    }
    for (int r = 0; r < 8; ++r) ws[r * 8] = int32_t(uint32_t(ws[r * 8]) + kOutputBias);
    // Rows: each product floored by itself; sums wrap at 32 bits.
    for (int r = 0; r < 8; ++r) {
        const int32_t* w = ws + r * 8;
        uint8_t* o = out + r * stride;
        const uint32_t x0 = uint32_t(w[0]), x1 = uint32_t(w[1]), x2 = uint32_t(w[2]), x3 = uint32_t(w[3]);
        const uint32_t x4 = N > 4 ? uint32_t(w[4]) : 0, x5 = N > 5 ? uint32_t(w[5]) : 0;
        const uint32_t x6 = N > 6 ? uint32_t(w[6]) : 0, x7 = N > 7 ? uint32_t(w[7]) : 0;
        if (Low && (x1 | x2 | x3) == 0) {
            const uint8_t s = Sample(x0);
            for (int i = 0; i < 8; ++i) o[i] = s;
            continue;
        }
        const uint32_t a0 = x0 + x4, a1 = x0 - x4;
        const uint32_t b0 = FloorMul(x2, kC2) + FloorMul(x6, kS2), b1 = FloorMul(x2, kS2) - FloorMul(x6, kC2);
        const uint32_t e0 = a0 + b0, e3 = a0 - b0, e1 = a1 + b1, e2 = a1 - b1;
        const uint32_t p = FloorMul(x1, kS1) - FloorMul(x7, kC1), q = FloorMul(x1, kC1) + FloorMul(x7, kS1);
        const uint32_t t = FloorMul(x5, kC3) - FloorMul(x3, kS3), u = FloorMul(x5, kS3) + FloorMul(x3, kC3);
        const uint32_t o0 = q + u, o3 = p + t;
        const uint32_t o1 = FloorMul(q - u + p - t, kR2), o2 = FloorMul(q - u - p + t, kR2);
        o[0] = Sample(e0 + o0);
        o[1] = Sample(e1 + o1);
        o[2] = Sample(e2 + o2);
        o[3] = Sample(e3 + o3);
        o[4] = Sample(e3 - o3);
        o[5] = Sample(e2 - o2);
        o[6] = Sample(e1 - o1);
        o[7] = Sample(e0 - o0);
    }
}

}  // namespace

void JFIFInverseDct(const int16_t* coef, uint8_t* out, int stride) {
    InverseDct<8>(coef, out, stride);
}

void JFIFInverseDct6(const int16_t* coef, uint8_t* out, int stride) {
    InverseDct<6>(coef, out, stride);
}

void JFIFInverseDct4(const int16_t* coef, uint8_t* out, int stride) {
    InverseDct<4>(coef, out, stride);
}

void JFIFInverseDctDcOnly(int16_t dc, uint8_t* out, int stride) {
    const uint8_t s = Sample(uint32_t(int32_t(dc) * 8192) + kOutputBias);
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) out[r * stride + i] = s;
}

}  // namespace ImgLib::Inner
