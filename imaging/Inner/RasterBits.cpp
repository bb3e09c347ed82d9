/*
 * Copies and widens runs of pixels packed eight to a byte, and holds the bit reversal table. Both
 * functions take whole-byte paths where alignment allows and otherwise go through GetBit and
 * PutBit, which keep the bits around the target run.
 */
#include "imaging/Inner/RasterBits.h"

#include <cstring>

namespace ImgLib {
namespace Raster {

// The low index bits pick the high result bits: entry 6 (00000110) is 64 + 32 = 96 (01100000).
const unsigned char kBitReverse[256] = {
#define R2(n) n, n + 2 * 64, n + 1 * 64, n + 3 * 64
#define R4(n) R2(n), R2(n + 2 * 16), R2(n + 1 * 16), R2(n + 3 * 16)
#define R6(n) R4(n), R4(n + 2 * 4), R4(n + 1 * 4), R4(n + 3 * 4)
    R6(0), R6(2), R6(1), R6(3)
#undef R6
#undef R4
#undef R2
};

namespace {

// Each bit of a byte doubled: the high and the low output byte.
struct BitDoubling {
    unsigned char high[256], low[256];
    BitDoubling() {
        for (unsigned v = 0; v < 256; ++v) {
            unsigned wide = 0;
            // Bit b lands in bits 2b and 2b + 1: 10000001 widens to 0xC003, high 0xC0 and low
            // 0x03.
            for (unsigned b = 0; b < 8; ++b) wide |= ((v >> b) & 1u) * (3u << (2 * b));
            high[v] = static_cast<unsigned char>(wide >> 8);
            low[v] = static_cast<unsigned char>(wide);
        }
    }
};

}  // namespace

void RepeatBits(const unsigned char* src, uint64_t srcBit, uint64_t width, unsigned char* dst,
                uint64_t dstBit, uint64_t n) {
    if (n == 2 && srcBit % 8 == 0 && dstBit % 8 == 0 && width % 8 == 0) {
        static const BitDoubling kDoubling;
        const unsigned char* s = src + srcBit / 8;
        unsigned char* d = dst + dstBit / 8;
        for (uint64_t i = 0; i < width / 8; ++i) {
            *d++ = kDoubling.high[s[i]];
            *d++ = kDoubling.low[s[i]];
        }
        return;
    }
    // The first target byte is shared with earlier pixels, so whole bytes cannot be stored.
    if (dstBit % 8) {
        for (uint64_t x = 0; x < width; ++x) {
            const unsigned v = GetBit(src, srcBit + x);
            for (uint64_t r = 0; r < n; ++r) PutBit(dst, dstBit++, v);
        }
        return;
    }
    unsigned char* d = dst + dstBit / 8;
    unsigned acc = 0, bits = 0;
    for (uint64_t x = 0; x < width; ++x) {
        const unsigned v = GetBit(src, srcBit + x);
        for (uint64_t r = 0; r < n; ++r) {
            acc = (acc << 1) | v;
            if (++bits == 8) {
                *d++ = static_cast<unsigned char>(acc);
                acc = bits = 0;
            }
        }
    }
    // Three pixels tripled give 9 bits: one stored byte and one bit left for here. With none left,
    // d is not touched, as it may already point past the row.
    for (unsigned b = 0; b < bits; ++b) PutBit(d, b, acc >> (bits - 1 - b));
}

void CopyBits(unsigned char* dst, uint64_t dstBit, const unsigned char* src, uint64_t srcBit,
              uint64_t count) {
    if ((dstBit & 7) == 0 && (srcBit & 7) == 0) {
        // memcpy needs runs that do not overlap. For 19 bits it moves 2 bytes, and the loop below
        // copies the last 3 bits.
        std::memcpy(dst + dstBit / 8, src + srcBit / 8, count / 8);
        const uint64_t done = count & ~uint64_t{7};
        dstBit += done;
        srcBit += done;
        count -= done;
    }
    for (uint64_t i = 0; i < count; ++i) PutBit(dst, dstBit + i, GetBit(src, srcBit + i));
}

}  // namespace Raster
}  // namespace ImgLib
