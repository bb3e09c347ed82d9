// Scaling by real factors: bilinear at 8 and 24 bits, nearest pixel at 1 bit. Nothing is carried
// across bands; the line counts follow the page's running totals so that they do not drift.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ImageResample.h"
#include "imaging/Inner/RasterBits.h"

using namespace ImgLib::Raster;

namespace {

// Weights that are multiples of 1/256 make the double formulas exact (every product and sum is
// representable), so integer arithmetic gives the same bytes faster.
constexpr unsigned kOne = 256;

// A sampling position in one dimension: the pair of source indices and the weight of the second.
struct Tap {
    uint64_t i0;
    uint64_t i1;
    double w;
    unsigned fixed;  // w * 256 when exact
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
    t.fixed = t.exact ? static_cast<unsigned>(scaled) : 0;
    return t;
}

// The columns of one output row, laid out for the horizontal pass. Only what the pass needs is kept:
// a whole factor needs one weight per phase, line art its nearest pixels (none when they repeat).
struct ColumnTaps {
    std::unique_ptr<Tap[]> taps;
    // Byte offsets of both source pixels and the integer weight, when every column is exact.
    std::unique_ptr<uint32_t[]> offsets;
    // Per column, or per phase when the factor is whole.
    std::unique_ptr<uint16_t[]> weights;
    bool exact = true;
    // Whole factor S: output pixel q * S + r reads source pixels q and q + 1 with the weight of r.
    uint64_t period = 0;
    // Line art: the source pixel of each column, or the whole factor that repeats every pixel.
    std::unique_ptr<uint64_t[]> nearest;
    uint64_t repeat = 0;

    bool build(uint64_t outWidth, uint64_t srcWidth, double xScale, unsigned channels, bool bw);

private:
    Tap at(uint64_t x, uint64_t srcWidth, double xScale) const {
        return MakeTap(static_cast<double>(x) / xScale, srcWidth);
    }
    bool buildLineArt(uint64_t outWidth, uint64_t srcWidth, double xScale);
};

bool ColumnTaps::buildLineArt(uint64_t outWidth, uint64_t srcWidth, double xScale) {
    // Nearest pixel; ties go to the left one. A whole factor S repeats every source pixel S times.
    auto pick = [](const Tap& c) { return 1.0 - c.w >= 0.5 ? c.i0 : c.i1; };
    repeat = outWidth % srcWidth == 0 ? outWidth / srcWidth : 0;
    for (uint64_t x = 0; repeat && x < outWidth; ++x)
        if (pick(at(x, srcWidth, xScale)) != x / repeat) repeat = 0;
    if (repeat) return true;
    nearest.reset(new (std::nothrow) uint64_t[outWidth]);
    if (!nearest) return false;
    for (uint64_t x = 0; x < outWidth; ++x) nearest[x] = pick(at(x, srcWidth, xScale));
    return true;
}

bool ColumnTaps::build(uint64_t outWidth, uint64_t srcWidth, double xScale, unsigned channels, bool bw) {
    if (bw) return buildLineArt(outWidth, srcWidth, xScale);
    // First the columns are only looked at: a whole factor with exact weights keeps S weights.
    const uint64_t s = outWidth / srcWidth;
    const bool whole = s >= 2 && outWidth % srcWidth == 0 && s <= kOne;
    uint16_t phase[kOne + 1] = {};
    bool periodic = whole;
    for (uint64_t x = 0; x < outWidth; ++x) {
        const Tap t = at(x, srcWidth, xScale);
        exact = exact && t.exact;
        if (!periodic) continue;
        const uint64_t q = x / s;
        if (x < s) phase[x] = static_cast<uint16_t>(t.fixed);
        periodic = t.i0 == q && t.i1 == (q + 1 < srcWidth ? q + 1 : q) && t.fixed == phase[x % s];
    }
    if (exact && periodic) {
        weights.reset(new (std::nothrow) uint16_t[s]);
        if (!weights) return false;
        std::copy(phase, phase + s, weights.get());
        period = s;
        return true;
    }
    exact = exact && srcWidth * channels <= UINT32_MAX;
    if (!exact) {
        taps.reset(new (std::nothrow) Tap[outWidth]);
        if (!taps) return false;
        for (uint64_t x = 0; x < outWidth; ++x) taps[x] = at(x, srcWidth, xScale);
        return true;
    }
    offsets.reset(new (std::nothrow) uint32_t[2 * outWidth]);
    weights.reset(new (std::nothrow) uint16_t[outWidth]);
    if (!offsets || !weights) return false;
    for (uint64_t x = 0; x < outWidth; ++x) {
        const Tap t = at(x, srcWidth, xScale);
        offsets[2 * x] = static_cast<uint32_t>(t.i0 * channels);
        offsets[2 * x + 1] = static_cast<uint32_t>(t.i1 * channels);
        weights[x] = static_cast<uint16_t>(t.fixed);
    }
    return true;
}

// The two-tap formula: second * w + first * (1 - w), truncated.
inline unsigned char BlendDouble(unsigned first, unsigned second, double w) {
    return static_cast<unsigned char>(static_cast<unsigned>(second * w + first * (1.0 - w)));
}

// Each source pixel but the last gives S output pixels towards its right neighbour.
template <unsigned Channels>
void ScaleRowPeriodic(const unsigned char* row, const ColumnTaps& columns, uint64_t width,
                      unsigned char* out) {
    const uint64_t s = columns.period, sources = width / s;
    const uint16_t* weights = columns.weights.get();
    if (s == 2) {
        // The common doubling: the pixel itself, then the mean with its neighbour.
        for (uint64_t q = 0; q + 1 < sources; ++q, row += Channels, out += 2 * Channels)
            for (unsigned c = 0; c < Channels; ++c) {
                out[c] = row[c];
                out[Channels + c] = static_cast<unsigned char>((row[c] + row[Channels + c]) >> 1);
            }
    } else {
        for (uint64_t q = 0; q + 1 < sources; ++q, row += Channels) {
            for (unsigned c = 0; c < Channels; ++c) *out++ = row[c];
            for (uint64_t r = 1; r < s; ++r) {
                const unsigned wb = weights[r], wa = kOne - wb;
                for (unsigned c = 0; c < Channels; ++c)
                    *out++ = static_cast<unsigned char>((row[Channels + c] * wb + row[c] * wa) >> 8);
            }
        }
    }
    // The last pixel pairs with itself.
    for (uint64_t r = 0; r < s; ++r)
        for (unsigned c = 0; c < Channels; ++c) *out++ = row[c];
}

template <unsigned Channels>
void ScaleRowExact(const unsigned char* row, const ColumnTaps& columns, uint64_t width, unsigned char* out) {
    const uint32_t* offsets = columns.offsets.get();
    const uint16_t* weights = columns.weights.get();
    for (uint64_t x = 0; x < width; ++x, out += Channels) {
        const unsigned char* a = row + offsets[2 * x];
        const unsigned char* b = row + offsets[2 * x + 1];
        const unsigned wb = weights[x], wa = kOne - wb;
        // Whole factors of two give only these two weights; they are worth their own branches.
        if (wb == 0) {
            for (unsigned c = 0; c < Channels; ++c) out[c] = a[c];
        } else if (wb == kOne / 2) {
            for (unsigned c = 0; c < Channels; ++c) out[c] = static_cast<unsigned char>((a[c] + b[c]) >> 1);
        } else {
            for (unsigned c = 0; c < Channels; ++c)
                out[c] = static_cast<unsigned char>((b[c] * wb + a[c] * wa) >> 8);
        }
    }
}

// A source row scaled horizontally to the destination width.
void ScaleRow(const unsigned char* row, const ColumnTaps& columns, uint64_t width, unsigned channels,
              unsigned char* out) {
    if (columns.period) {
        if (channels == 3)
            ScaleRowPeriodic<3>(row, columns, width, out);
        else
            ScaleRowPeriodic<1>(row, columns, width, out);
        return;
    }
    if (columns.exact) {
        if (channels == 3)
            ScaleRowExact<3>(row, columns, width, out);
        else
            ScaleRowExact<1>(row, columns, width, out);
        return;
    }
    for (uint64_t x = 0; x < width; ++x, out += channels) {
        const Tap& t = columns.taps[x];
        const unsigned char* a = row + t.i0 * channels;
        const unsigned char* b = row + t.i1 * channels;
        for (unsigned c = 0; c < channels; ++c) out[c] = BlendDouble(a[c], b[c], t.w);
    }
}

// Two horizontally scaled rows blended vertically.
RASTER_VECTORIZE void BlendRows(const unsigned char* __restrict top, const unsigned char* __restrict bottom,
                                const Tap& t, uint64_t bytes, unsigned char* __restrict out) {
    if (t.exact) {
        const uint16_t wb = static_cast<uint16_t>(t.fixed), wa = static_cast<uint16_t>(kOne - t.fixed);
        for (uint64_t i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>(static_cast<uint16_t>(bottom[i] * wb + top[i] * wa) >> 8);
        return;
    }
    for (uint64_t i = 0; i < bytes; ++i) out[i] = BlendDouble(top[i], bottom[i], t.w);
}

}  // namespace

long CImageResample::ApplyCustomRows(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                     const unsigned char* src, FilterStage stage, unsigned char* dst,
                                     IMAGEtagSIZE* size, uint64_t firstRow, uint64_t rows) {
    if (!info || info->method != rmCustom) return -1;
    windowFirst = firstRow;
    windowRows = rows;
    const long bytes = ApplyCustom(width, height, bitsPerPixel, src, stage, dst, size);
    windowFirst = 0;
    windowRows = UINT64_MAX;
    return bytes;
}

long CImageResample::ApplyCustomImpl(Depth depth, unsigned long width, unsigned long height,
                                     const unsigned char* src, FilterStage stage, unsigned char* dst,
                                     IMAGEtagSIZE* size) {
    if (static_cast<uint32_t>(stage) > fsLast) return -1;
    if (stage == fsLast || height == 0) return 0;

    const double in = stage == fsFirst ? static_cast<double>(height) : inSoFar + static_cast<double>(height);
    const double before = stage == fsFirst ? 0.0 : outSoFar;
    const double wanted = std::floor(in * yScale - before);
    // More lines than any byte count can hold are refused; rounding may leave the running total a hair
    // above what the page allows, which gives no lines.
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
    // Only the rows of the window are made; the band's rows stay what they are without one.
    const uint64_t first = std::min(windowFirst, lines);
    const uint64_t end = first + std::min(windowRows, lines - first);
    total = (end - first) * rowBytes;

    if (dst && end == lines) {
        // Only a writing call that reaches the band's end counts the band into the page.
        inSoFar = in;
        outSoFar = before + static_cast<double>(lines);
    }
    if (total == 0 || width == 0) return 0;
    if (size) *size = IMAGEtagSIZE{outWidth, end - first};
    if (!dst) return static_cast<long>(total);

    const uint64_t key[3] = {outWidth, width, depth == Depth::Bw ? 0u : channels};
    if (!columnTaps || !std::equal(key, key + 3, columnTapsKey)) {
        columnTaps.reset();
        std::shared_ptr<ColumnTaps> built(new (std::nothrow) ColumnTaps);
        if (!built || !built->build(outWidth, width, xScale, channels, depth == Depth::Bw)) return -1;
        columnTaps = built;
        std::copy(key, key + 3, columnTapsKey);
    }
    const ColumnTaps& columns = *static_cast<const ColumnTaps*>(columnTaps.get());
    const double rowStep =
        stage == fsFirst ? yScale : static_cast<double>(lines) / static_cast<double>(height);

    if (depth == Depth::Bw) {
        for (uint64_t j = first; j < end; ++j) {
            const Tap r = MakeTap(static_cast<double>(j) / rowStep, height);
            const uint64_t row = (1.0 - r.w >= 0.5 ? r.i0 : r.i1) * width;
            unsigned char* out = dst + (j - first) * rowBytes;
            if (columns.repeat) {
                RepeatBits(src, row, width, out, 0, columns.repeat);
                continue;
            }
            const uint64_t* nearest = columns.nearest.get();
            uint64_t x = 0;
            for (; x + 8 <= outWidth; x += 8) {
                unsigned byte = 0;
                for (unsigned b = 0; b < 8; ++b) byte = (byte << 1) | GetBit(src, row + nearest[x + b]);
                out[x / 8] = static_cast<unsigned char>(byte);
            }
            // The padding bits of the last byte stay as they were.
            for (; x < outWidth; ++x) PutBit(out, x, GetBit(src, row + nearest[x]));
        }
        return static_cast<long>(total);
    }

    // Each source row is scaled horizontally once and kept while the next output rows read it; the next
    // part of the same band goes on with the rows the last part scaled.
    const uint64_t band[5] = {reinterpret_cast<uintptr_t>(src), width, height, rowBytes,
                              static_cast<uint64_t>(stage)};
    const bool goesOn = first != 0 && first == scaledNext && std::equal(band, band + 5, scaledBand);
    if (!goesOn) scaledRow[0] = scaledRow[1] = UINT64_MAX;
    scaledNext = UINT64_MAX;
    if (!scaledLines.resize(2 * rowBytes)) return -1;
    unsigned char* slot[2] = {scaledLines.data(), scaledLines.data() + rowBytes};
    uint64_t* slotRow = scaledRow;
    const uint64_t srcRowBytes = width * channels;
    auto scaled = [&](uint64_t row, uint64_t keep) -> const unsigned char* {
        for (int s = 0; s < 2; ++s)
            if (slotRow[s] == row) return slot[s];
        const int s = slotRow[0] == keep ? 1 : 0;
        ScaleRow(src + row * srcRowBytes, columns, outWidth, channels, slot[s]);
        slotRow[s] = row;
        return slot[s];
    };
    for (uint64_t j = first; j < end; ++j) {
        const Tap r = MakeTap(static_cast<double>(j) / rowStep, height);
        unsigned char* out = dst + (j - first) * rowBytes;
        const unsigned char* top = scaled(r.i0, UINT64_MAX);
        if (r.w == 0) {
            // top * 1 + bottom * 0 is top itself.
            std::memcpy(out, top, rowBytes);
            continue;
        }
        BlendRows(top, scaled(r.i1, r.i0), r, rowBytes, out);
    }
    if (end < lines) {
        scaledNext = end;
        std::copy(band, band + 5, scaledBand);
    }
    return static_cast<long>(total);
}
