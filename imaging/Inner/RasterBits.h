// Bit addressing, bit reversal and overflow-checked sizes shared by the raster code.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Bulk byte loops are worth vectorising even where the build asks only for -O2. The attribute is
// GCC's; clang (the fuzzing build) vectorises at -O2 already.
#if defined(__GNUC__) && !defined(__clang__)
#define RASTER_VECTORIZE __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define RASTER_VECTORIZE
#endif

namespace ImgLib {
namespace Raster {

// Pixel x of a byte sits in bit 7 - (x mod 8): the first pixel is the most significant bit.
inline unsigned GetBit(const unsigned char* bits, uint64_t index) {
    return (bits[index >> 3] >> (7 - (index & 7))) & 1u;
}

// Touches only the addressed bit, so padding and neighbouring pixels keep their values.
inline void PutBit(unsigned char* bits, uint64_t index, unsigned value) {
    unsigned char& byte = bits[index >> 3];
    const unsigned shift = 7 - (index & 7);
    byte = static_cast<unsigned char>((byte & ~(1u << shift)) | ((value & 1u) << shift));
}

// Copies `count` bits; both runs may start anywhere inside a byte. Bits around the target run stay.
void CopyBits(unsigned char* dst, uint64_t dstBit, const unsigned char* src, uint64_t srcBit, uint64_t count);

// A row of `width` pixels at bit `srcBit` with every pixel repeated n times, written at `dstBit`; bits
// after the written run stay as they are.
void RepeatBits(const unsigned char* src, uint64_t srcBit, uint64_t width, unsigned char* dst,
                uint64_t dstBit, uint64_t n);

// Byte with its bit order reversed.
extern const unsigned char kBitReverse[256];

inline uint64_t PackedRowBytes(uint64_t pixels) {
    return pixels / 8 + (pixels % 8 != 0);
}

// a * b, or false when it does not fit a signed byte count.
inline bool CheckedMul(uint64_t a, uint64_t b, uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out) && out <= static_cast<uint64_t>(LONG_MAX);
}

inline bool CheckedMul(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
    uint64_t ab;
    return CheckedMul(a, b, ab) && CheckedMul(ab, c, out);
}

}  // namespace Raster
}  // namespace ImgLib
