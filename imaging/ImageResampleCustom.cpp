// Scaling by real factors: bilinear at 8 and 24 bits, nearest pixel at 1 bit. Nothing is carried
// across bands; the line counts follow the page's running totals so that they do not drift.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ImageResample.h"
#include "imaging/Inner/RasterBits.h"

using ImgLib::Raster::CheckedMul;
using ImgLib::Raster::GetBit;
using ImgLib::Raster::PackedRowBytes;
using ImgLib::Raster::PutBit;

namespace {

// Weights that are multiples of 2^-16 make the double formulas exact, so integers give the same bytes.
constexpr uint32_t kOne = 65536;

// A sampling position in one dimension: the pair of source indices and the weight of the second.
struct Tap {
    uint64_t i0;
    uint64_t i1;
    double w;
    uint32_t fixed;  // w * 2^16 when exact
    bool exact;
};

Tap MakeTap(double f, uint64_t length) {
    Tap t{};
    if (f >= 0 && f < static_cast<double>(length)) {
        t.i0 = static_cast<uint64_t>(f);
        t.w = f - static_cast<double>(t.i0);
    } else {
        // Only reachable through rounding or a width that differs from the one given to Create.
        t.i0 = f >= 0 ? length - 1 : 0;
        t.w = 0;
    }
    if (t.i0 >= length) t.i0 = length - 1;
    t.i1 = t.i0 + 1 < length ? t.i0 + 1 : t.i0;
    const double scaled = t.w * kOne;
    t.exact = scaled == std::floor(scaled) && 1.0 - t.w == (kOne - scaled) / kOne;
    t.fixed = t.exact ? static_cast<uint32_t>(scaled) : 0;
    return t;
}

// The two-tap formula of the page: second * w + first * (1 - w), truncated.
inline unsigned char Blend(unsigned first, unsigned second, const Tap& t) {
    if (t.exact) return static_cast<unsigned char>((second * t.fixed + first * (kOne - t.fixed)) >> 16);
    return static_cast<unsigned char>(static_cast<unsigned>(second * t.w + first * (1.0 - t.w)));
}

// A source row scaled horizontally to the destination width.
void ScaleRow(const unsigned char* row, const Tap* columns, uint64_t width, unsigned channels,
              unsigned char* out) {
    for (uint64_t x = 0; x < width; ++x, out += channels) {
        const Tap& t = columns[x];
        const unsigned char* a = row + t.i0 * channels;
        const unsigned char* b = row + t.i1 * channels;
        for (unsigned c = 0; c < channels; ++c) out[c] = Blend(a[c], b[c], t);
    }
}

// Two horizontally scaled rows blended vertically.
void BlendRows(const unsigned char* top, const unsigned char* bottom, const Tap& t, uint64_t bytes,
               unsigned char* out) {
    if (t.exact) {
        const uint32_t wb = t.fixed, wa = kOne - t.fixed;
        for (uint64_t i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>((bottom[i] * wb + top[i] * wa) >> 16);
        return;
    }
    for (uint64_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(static_cast<unsigned>(top[i] * (1.0 - t.w) + bottom[i] * t.w));
}

}  // namespace

long CImageResample::ApplyCustomImpl(Depth depth, unsigned long width, unsigned long height,
                                     const unsigned char* src, FilterStage stage, unsigned char* dst,
                                     IMAGEtagSIZE* size) {
    if (static_cast<uint32_t>(stage) > fsLast) return -1;
    if (stage == fsLast || height == 0) return 0;

    const double in = stage == fsFirst ? static_cast<double>(height) : inSoFar + static_cast<double>(height);
    const double before = stage == fsFirst ? 0.0 : outSoFar;
    const double wanted = std::floor(in * yScale - before);
    // Rounding may leave the running total a hair above what the page allows: no lines then.
    if (wanted >= 9.2e18) return -1;
    const uint64_t lines = wanted > 0 ? static_cast<uint64_t>(wanted) : 0;
    const uint64_t outWidth = info->dstWidth;
    const unsigned channels = depth == Depth::Rgb ? 3 : 1;
    uint64_t rowBytes = 0, total = 0;
    if (depth == Depth::Bw)
        rowBytes = PackedRowBytes(outWidth);
    else if (!CheckedMul(outWidth, channels, rowBytes))
        return -1;
    if (!CheckedMul(lines, rowBytes, total)) return -1;

    if (dst) {
        // Only a writing call counts the band into the page.
        inSoFar = in;
        outSoFar = before + static_cast<double>(lines);
    }
    if (total == 0 || width == 0) return 0;
    if (size) *size = IMAGEtagSIZE{outWidth, lines};
    if (!dst) return static_cast<long>(total);

    std::unique_ptr<Tap[]> columns(new (std::nothrow) Tap[outWidth]);
    if (!columns) return -1;
    for (uint64_t x = 0; x < outWidth; ++x) columns[x] = MakeTap(static_cast<double>(x) / xScale, width);
    const double rowStep =
        stage == fsFirst ? yScale : static_cast<double>(lines) / static_cast<double>(height);

    if (depth == Depth::Bw) {
        for (uint64_t j = 0; j < lines; ++j) {
            const Tap r = MakeTap(static_cast<double>(j) / rowStep, height);
            const uint64_t row = (1.0 - r.w >= 0.5 ? r.i0 : r.i1) * width;
            unsigned char* out = dst + j * rowBytes;
            for (uint64_t x = 0; x < outWidth; ++x) {
                const Tap& c = columns[x];
                PutBit(out, x, GetBit(src, row + (1.0 - c.w >= 0.5 ? c.i0 : c.i1)));
            }
        }
        return static_cast<long>(total);
    }

    // Each source row is scaled horizontally once and kept while the next output rows read it.
    if (!scaledLines.resize(2 * rowBytes)) return -1;
    unsigned char* slot[2] = {scaledLines.data(), scaledLines.data() + rowBytes};
    uint64_t slotRow[2] = {UINT64_MAX, UINT64_MAX};
    const uint64_t srcRowBytes = width * channels;
    auto scaled = [&](uint64_t row, uint64_t keep) -> const unsigned char* {
        for (int s = 0; s < 2; ++s)
            if (slotRow[s] == row) return slot[s];
        const int s = slotRow[0] == keep ? 1 : 0;
        ScaleRow(src + row * srcRowBytes, columns.get(), outWidth, channels, slot[s]);
        slotRow[s] = row;
        return slot[s];
    };
    for (uint64_t j = 0; j < lines; ++j) {
        const Tap r = MakeTap(static_cast<double>(j) / rowStep, height);
        unsigned char* out = dst + j * rowBytes;
        const unsigned char* top = scaled(r.i0, UINT64_MAX);
        if (r.w == 0) {
            // top * 1 + bottom * 0 is top itself.
            std::memcpy(out, top, rowBytes);
            continue;
        }
        BlendRows(top, scaled(r.i1, r.i0), r, rowBytes, out);
    }
    return static_cast<long>(total);
}
