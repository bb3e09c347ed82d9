#include "imaging/ImageTransform.h"

#include <cstdint>
#include <cstring>

#include "imaging/Inner/RasterBits.h"

using namespace ImgLib::Raster;

namespace {

// Byte count of a result raster `columns` pixels wide and `rows` high; -1 for an unknown depth or a
// count that does not fit the result type.
long ResultBytes(uint64_t columns, uint64_t rows, unsigned bitsPerPixel) {
    uint64_t bytes = 0;
    bool fits = false;
    if (bitsPerPixel == 8 || bitsPerPixel == 24)
        fits = CheckedMul(columns, rows, bitsPerPixel / 8, bytes);
    else if (bitsPerPixel == 1)
        fits = CheckedMul(PackedRowBytes(columns), rows, bytes);
    if (!fits) return -1;
    // A raster without pixels has no bytes, whatever its other side.
    return columns == 0 || rows == 0 ? 0 : static_cast<long>(bytes);
}

// Writes the first `bits` bits of `value` (most significant first) over the byte, keeping the rest.
inline void MergeLeadingBits(unsigned char& byte, unsigned value, unsigned bits) {
    const unsigned mask = (0xFFu << (8 - bits)) & 0xFFu;
    byte = static_cast<unsigned char>((byte & ~mask) | (value & mask));
}

// A 1-bit row reversed pixel by pixel, whole bytes at a time through the bit-reversal table.
void ReverseBitRow(const unsigned char* src, unsigned char* dst, uint64_t width) {
    const uint64_t bytes = PackedRowBytes(width);
    const unsigned pad = static_cast<unsigned>(bytes * 8 - width);
    // Reversing the padded row puts the padding first; the shift by `pad` moves it back to the end.
    auto reversed = [&](uint64_t i) -> unsigned { return i < bytes ? kBitReverse[src[bytes - 1 - i]] : 0u; };
    const uint64_t full = width / 8;
    if (pad == 0) {
        const unsigned char* s = src + bytes;
        for (uint64_t i = 0; i < full; ++i) dst[i] = kBitReverse[*--s];
        return;
    }
    unsigned current = reversed(0);
    for (uint64_t i = 0; i < full; ++i) {
        const unsigned next = reversed(i + 1);
        dst[i] = static_cast<unsigned char>((current << pad) | (next >> (8 - pad)));
        current = next;
    }
    MergeLeadingBits(dst[full], current << pad, static_cast<unsigned>(width % 8));
}

void CopyBitRow(const unsigned char* src, unsigned char* dst, uint64_t width) {
    std::memcpy(dst, src, width / 8);
    if (width % 8) MergeLeadingBits(dst[width / 8], src[width / 8], static_cast<unsigned>(width % 8));
}

// Grey: eight pixels at a time, their order reversed by a byte swap.
void ReverseGreyRow(const unsigned char* src, unsigned char* dst, uint64_t width) {
    uint64_t x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t v;
        std::memcpy(&v, src + width - x - 8, 8);
        v = __builtin_bswap64(v);
        std::memcpy(dst + x, &v, 8);
    }
    for (; x < width; ++x) dst[x] = src[width - 1 - x];
}

// Colour: one 4-byte move a pixel; its fourth byte is overwritten by the next pixel. The first and
// the last pixel of the row are moved by bytes, so that nothing outside either row is touched.
void ReverseColourRow(const unsigned char* src, unsigned char* dst, uint64_t width) {
    auto copyPixel = [&](uint64_t x) {
        const unsigned char* s = src + 3 * (width - 1 - x);
        dst[3 * x] = s[0];
        dst[3 * x + 1] = s[1];
        dst[3 * x + 2] = s[2];
    };
    copyPixel(0);
    for (uint64_t x = 1; x + 1 < width; ++x) {
        uint32_t v;
        std::memcpy(&v, src + 3 * (width - 1 - x), 4);
        std::memcpy(dst + 3 * x, &v, 4);
    }
    if (width > 1) copyPixel(width - 1);
}

void ReverseRow(const unsigned char* src, unsigned char* dst, uint64_t width, unsigned bitsPerPixel) {
    if (bitsPerPixel == 1)
        ReverseBitRow(src, dst, width);
    else if (bitsPerPixel == 8)
        ReverseGreyRow(src, dst, width);
    else
        ReverseColourRow(src, dst, width);
}

uint64_t SourceRowBytes(uint64_t width, unsigned bitsPerPixel) {
    return bitsPerPixel == 1 ? PackedRowBytes(width) : width * (bitsPerPixel / 8);
}

enum class RowOrder { Kept, Reversed };
enum class Pixels { Kept, Mirrored };

// The operations that keep the raster's shape: each result row is one source row, mirrored or not.
long MapRows(uint64_t width, uint64_t height, unsigned bitsPerPixel, const unsigned char* src,
             unsigned char* dst, RowOrder order, Pixels pixels) {
    const long bytes = ResultBytes(width, height, bitsPerPixel);
    if (bytes <= 0 || !dst) return bytes;
    const uint64_t stride = SourceRowBytes(width, bitsPerPixel);
    // Result rows are written front to back, which the memory system streams best.
    for (uint64_t y = 0; y < height; ++y) {
        const unsigned char* s = src + (order == RowOrder::Reversed ? height - 1 - y : y) * stride;
        unsigned char* d = dst + y * stride;
        if (pixels == Pixels::Mirrored)
            ReverseRow(s, d, width, bitsPerPixel);
        else if (bitsPerPixel == 1)
            CopyBitRow(s, d, width);
        else
            std::memcpy(d, s, stride);
    }
    return bytes;
}

enum class QuarterTurn { CounterClockwise, Clockwise };

void RotateQuarter(uint64_t width, uint64_t height, unsigned bitsPerPixel, const unsigned char* src,
                   unsigned char* dst, QuarterTurn turn) {
    // The result is `height` pixels wide and `width` rows high.
    auto dstRow = [&](uint64_t x) { return turn == QuarterTurn::CounterClockwise ? width - 1 - x : x; };
    auto dstColumn = [&](uint64_t y) { return turn == QuarterTurn::CounterClockwise ? y : height - 1 - y; };
    if (bitsPerPixel == 1) {
        const uint64_t srcStride = PackedRowBytes(width), dstStride = PackedRowBytes(height);
        for (uint64_t y = 0; y < height; ++y) {
            const unsigned char* row = src + y * srcStride;
            const uint64_t column = dstColumn(y);
            for (uint64_t x = 0; x < width; ++x) PutBit(dst + dstRow(x) * dstStride, column, GetBit(row, x));
        }
        return;
    }
    const unsigned bytes = bitsPerPixel / 8;
    for (uint64_t y = 0; y < height; ++y) {
        const unsigned char* s = src + y * width * bytes;
        const uint64_t column = dstColumn(y);
        for (uint64_t x = 0; x < width; ++x, s += bytes)
            std::memcpy(dst + (dstRow(x) * height + column) * bytes, s, bytes);
    }
}

}  // namespace

long CImageTransform::Rotate90(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                               const unsigned char* src, unsigned char* dst) {
    const long bytes = ResultBytes(height, width, bitsPerPixel);
    if (bytes > 0 && dst) RotateQuarter(width, height, bitsPerPixel, src, dst, QuarterTurn::CounterClockwise);
    return bytes;
}

long CImageTransform::Rotate270(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                const unsigned char* src, unsigned char* dst) {
    const long bytes = ResultBytes(height, width, bitsPerPixel);
    if (bytes > 0 && dst) RotateQuarter(width, height, bitsPerPixel, src, dst, QuarterTurn::Clockwise);
    return bytes;
}

long CImageTransform::Rotate180(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                const unsigned char* src, unsigned char* dst) {
    return MapRows(width, height, bitsPerPixel, src, dst, RowOrder::Reversed, Pixels::Mirrored);
}

long CImageTransform::VerticalFlip(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                   const unsigned char* src, unsigned char* dst) {
    return MapRows(width, height, bitsPerPixel, src, dst, RowOrder::Kept, Pixels::Mirrored);
}

long CImageTransform::HorizontalFlip(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                     const unsigned char* src, unsigned char* dst) {
    return MapRows(width, height, bitsPerPixel, src, dst, RowOrder::Reversed, Pixels::Kept);
}
