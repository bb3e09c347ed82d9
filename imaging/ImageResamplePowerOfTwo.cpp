// Enlargement by N = 2^k: horizontally, vertically (carrying the band's last line into the next band) or
// both, with linear interpolation at 8 and 24 bits and repetition at 1 bit.
#include <cstring>
#include <utility>

#include "backend/debughelpers.h"
#include "imaging/ImageResample.h"
#include "imaging/Inner/RasterBits.h"

using namespace ImgLib::Raster;

namespace {

const char* StageName(FilterStage stage) {
    switch (stage) {
        case fsFirst:
            return "fsFirst";
        case fsMiddle:
            return "fsMiddle";
        case fsLast:
            return "fsLast";
    }
    return "BadCast";
}

// Output position j of N between samples a (position 0) and b (position N).
inline unsigned char Interpolate(unsigned a, unsigned b, uint64_t j, uint64_t n, unsigned shift) {
    return static_cast<unsigned char>((a * (n - j) + b * j) >> shift);
}

struct Factor {
    uint64_t n;
    unsigned shift;
};

// Line `j` of N between two rows of equal length, byte by byte.
RASTER_VECTORIZE void InterpolateRows(const unsigned char* a, const unsigned char* b, unsigned char* out,
                                      uint64_t bytes, uint64_t j, Factor f) {
    if (j == 0) {
        std::memcpy(out, a, bytes);
        return;
    }
    if (f.shift <= 16) {
        // Narrow arithmetic lets the compiler vectorise the common small factors.
        const uint32_t wa = static_cast<uint32_t>(f.n - j), wb = static_cast<uint32_t>(j);
        for (uint64_t i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>((a[i] * wa + b[i] * wb) >> f.shift);
        return;
    }
    for (uint64_t i = 0; i < bytes; ++i) out[i] = Interpolate(a[i], b[i], j, f.n, f.shift);
}

template <unsigned Channels, typename Weight>
void EnlargeRowAs(const unsigned char* src, uint64_t step, uint64_t width, unsigned char* out, Factor f) {
    const Weight n = static_cast<Weight>(f.n);
    if (n == 2) {
        // The common doubling: the sample itself, then the mean with its neighbour.
        for (uint64_t x = 0; x < width; ++x, src += step, out += 2 * Channels) {
            const unsigned char* b = x + 1 < width ? src + step : src;
            for (unsigned c = 0; c < Channels; ++c) {
                out[c] = src[c];
                out[Channels + c] = static_cast<unsigned char>((src[c] + b[c]) >> 1);
            }
        }
        return;
    }
    for (uint64_t x = 0; x < width; ++x, src += step) {
        const unsigned char* b = x + 1 < width ? src + step : src;
        for (Weight j = 0; j < n; ++j, out += Channels)
            for (unsigned c = 0; c < Channels; ++c)
                out[c] = static_cast<unsigned char>((src[c] * (n - j) + b[c] * j) >> f.shift);
    }
}

// One row enlarged N times horizontally. Source sample x of channel c is src[(x * step + c)]; the
// last sample is repeated.
void EnlargeRow(const unsigned char* src, uint64_t step, uint64_t width, unsigned channels,
                unsigned char* out, Factor f) {
    // Narrow arithmetic wherever 255 * N cannot overflow it.
    const bool narrow = f.shift <= 16;
    if (channels == 3)
        narrow ? EnlargeRowAs<3, uint32_t>(src, step, width, out, f)
               : EnlargeRowAs<3, uint64_t>(src, step, width, out, f);
    else
        narrow ? EnlargeRowAs<1, uint32_t>(src, step, width, out, f)
               : EnlargeRowAs<1, uint64_t>(src, step, width, out, f);
}

// Where a line of the raster lives: whole bytes at 8 and 24 bits, a bit offset at 1 bit.
struct Line {
    const unsigned char* data;
    uint64_t bit;
};

}  // namespace

long CImageResample::ApplyExponent(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                   const unsigned char* src, FilterStage stage, unsigned char* dst,
                                   IMAGEtagSIZE* size) {
    return ApplyPowerOfTwo(Enlarge::Both, width, height, bitsPerPixel, src, stage, dst, size);
}

long CImageResample::ApplyExponentH(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                    const unsigned char* src, FilterStage stage, unsigned char* dst,
                                    IMAGEtagSIZE* size) {
    return ApplyPowerOfTwo(Enlarge::Horizontal, width, height, bitsPerPixel, src, stage, dst, size);
}

long CImageResample::ApplyExponentV(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                    const unsigned char* src, FilterStage stage, unsigned char* dst,
                                    IMAGEtagSIZE* size) {
    return ApplyPowerOfTwo(Enlarge::Vertical, width, height, bitsPerPixel, src, stage, dst, size);
}

long CImageResample::ApplyPowerOfTwo(Enlarge enlarge, unsigned long width, unsigned long height,
                                     unsigned int bitsPerPixel, const unsigned char* src, FilterStage stage,
                                     unsigned char* dst, IMAGEtagSIZE* size) {
    static const char* const kHeaders[] = {
        "-------------------- _CImageResample::ApplyExponentH -----------------",
        "-------------------- _CImageResample::ApplyExponentV -----------------",
        "-------------------- _CImageResample::ApplyExponent -----------------",
    };
    external_log_function("%s", kHeaders[static_cast<int>(enlarge)]);
    external_log_function(" sourceWidth:%d\n", static_cast<int>(width));
    external_log_function(" sourceHeight:%d\n", static_cast<int>(height));
    external_log_function(" sourceBitsPixel:%d\n", static_cast<int>(bitsPerPixel));
    external_log_function(" stage:%s\n", StageName(stage));

    if (static_cast<uint32_t>(stage) > fsLast) return -1;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return -1;
    const bool bw = bitsPerPixel == 1;
    const unsigned channels = bw ? 1 : bitsPerPixel / 8;
    const Factor f{factor, static_cast<unsigned>(__builtin_ctz(factor))};
    const uint64_t hn = enlarge == Enlarge::Vertical ? 1 : f.n;  // horizontal factor
    const uint64_t outWidth = width * hn;
    if (width != 0 && outWidth / width != hn) return -1;
    // Bytes of one row at 8 and 24 bits; bits of one row at 1 bit.
    const uint64_t srcRow = width * channels, outRow = outWidth * channels;

    // The sequence of placed lines: the carried line (when it belongs to this page) and the band's lines.
    const bool vertical = enlarge != Enlarge::Horizontal;
    const bool carried = vertical && carryLines == 1 && carryWidth == width;
    uint64_t placed = height;
    bool withCarried = false;
    uint64_t lines = height;  // output lines
    if (vertical) {
        if (stage == fsLast) {
            if ((!bw && height != 0) || !carried) return 0;
            lines = f.n;
        } else {
            if (stage == fsMiddle && height == 0) return 0;
            withCarried = stage == fsMiddle && carried;
            placed = height + withCarried;
            lines = placed >= 2 ? (placed - 1) * f.n : 0;
            if (placed > 0 && (placed - 1) != 0 && lines / (placed - 1) != f.n) return -1;
        }
    } else if (height == 0) {
        return 0;
    }

    uint64_t total = 0;
    if (bw) {
        if (!CheckedMul(lines, outWidth, total) || total > static_cast<uint64_t>(LONG_MAX) - 7) return -1;
        total = (total + 7) / 8;
    } else if (!CheckedMul(lines, outRow, total)) {
        return -1;
    }

    // A page's first line alone is carried all the same, so that the next band continues from it.
    const bool keepsLast = vertical && stage != fsLast && placed >= 1;
    if (total == 0 && !(dst && keepsLast)) {
        if (dst && vertical && stage == fsFirst) carryLines = 0;
        return 0;
    }

    if (dst) {
        // Source line i of the band, and line p of the placed sequence.
        auto srcLine = [&](uint64_t i) -> Line {
            return bw ? Line{src, i * width} : Line{src + i * srcRow, 0};
        };
        const uint64_t carryRow = enlarge == Enlarge::Both ? outRow : srcRow;
        auto placedLine = [&](uint64_t p) -> Line {
            if (withCarried) return p == 0 ? Line{carry.data(), 0} : srcLine(p - 1);
            return srcLine(p);
        };
        auto outLine = [&](uint64_t i) -> unsigned char* { return bw ? dst : dst + i * outRow; };
        auto outBit = [&](uint64_t i) -> uint64_t { return bw ? i * outWidth : 0; };
        // The new carried line: the band's last, enlarged for Both.
        unsigned char* nextCarry = nullptr;
        if (keepsLast) {
            if (!carrySpare.resize(bw ? (carryRow + 7) / 8 : carryRow)) return -1;
            nextCarry = carrySpare.data();
            const Line last = srcLine(height - 1);
            if (enlarge == Enlarge::Both) {
                if (bw)
                    RepeatBits(last.data, last.bit, width, nextCarry, 0, f.n);
                else
                    EnlargeRow(last.data, channels, width, channels, nextCarry, f);
            } else if (bw) {
                CopyBits(nextCarry, 0, last.data, last.bit, width);
            } else {
                std::memcpy(nextCarry, last.data, srcRow);
            }
        }

        if (vertical && stage == fsLast) {
            for (uint64_t i = 0; i < lines; ++i) {
                if (bw)
                    CopyBits(outLine(i), outBit(i), carry.data(), 0, outWidth);
                else
                    std::memcpy(outLine(i), carry.data(), outRow);
            }
        } else if (enlarge == Enlarge::Horizontal) {
            for (uint64_t i = 0; i < lines; ++i) {
                const Line s = srcLine(i);
                if (bw)
                    RepeatBits(s.data, s.bit, width, outLine(i), outBit(i), f.n);
                else
                    EnlargeRow(s.data, channels, width, channels, outLine(i), f);
            }
        } else if (bw) {
            // Every placed line but the last is repeated N times (enlarged first for Both).
            for (uint64_t p = 0; p + 1 < placed; ++p) {
                const Line s = placedLine(p);
                const bool isCarried = withCarried && p == 0;
                const uint64_t first = p * f.n;
                if (enlarge == Enlarge::Both && !isCarried)
                    RepeatBits(s.data, s.bit, width, outLine(first), outBit(first), f.n);
                else
                    CopyBits(outLine(first), outBit(first), s.data, s.bit, outWidth);
                for (uint64_t j = 1; j < f.n; ++j)
                    CopyBits(outLine(first + j), outBit(first + j), outLine(first), outBit(first), outWidth);
            }
        } else if (enlarge == Enlarge::Vertical) {
            for (uint64_t p = 0; p + 1 < placed; ++p) {
                const unsigned char* a = placedLine(p).data;
                const unsigned char* b = placedLine(p + 1).data;
                for (uint64_t j = 0; j < f.n; ++j) InterpolateRows(a, b, outLine(p * f.n + j), srcRow, j, f);
            }
        } else if (channels == 1) {
            // Grey: vertical pass on the source columns first, then the horizontal pass in place.
            for (uint64_t p = 0; p + 1 < placed; ++p) {
                const bool aCarried = withCarried && p == 0;
                const unsigned char* a = placedLine(p).data;
                const unsigned char* b = placedLine(p + 1).data;
                const uint64_t aStep = aCarried ? f.n : 1;
                for (uint64_t j = 0; j < f.n; ++j) {
                    unsigned char* o = outLine(p * f.n + j);
                    for (uint64_t x = 0; x < width; ++x)
                        o[x * f.n] = Interpolate(a[x * aStep], b[x], j, f.n, f.shift);
                    EnlargeRow(o, f.n, width, 1, o, f);
                }
            }
        } else {
            // Colour: horizontal pass on each placed line first, then the vertical pass.
            for (uint64_t p = 0; p + 1 < placed; ++p) {
                unsigned char* top = outLine(p * f.n);
                const Line s = placedLine(p);
                if (withCarried && p == 0)
                    std::memcpy(top, s.data, outRow);
                else
                    EnlargeRow(s.data, channels, width, channels, top, f);
            }
            for (uint64_t p = 0; p + 1 < placed; ++p) {
                const unsigned char* a = outLine(p * f.n);
                const unsigned char* b = p + 2 < placed ? outLine((p + 1) * f.n) : nextCarry;
                for (uint64_t j = 1; j < f.n; ++j) InterpolateRows(a, b, outLine(p * f.n + j), outRow, j, f);
            }
        }

        if (vertical && stage == fsLast) {
            carry.release();
            carryLines = 0;
        } else if (vertical) {
            std::swap(carry, carrySpare);
            carryLines = keepsLast ? 1 : 0;
            carryWidth = width;
        }
    }
    if (total == 0) return 0;
    if (size) *size = IMAGEtagSIZE{outWidth, lines};
    external_log_function(" Result: %d * %d (%d bytes)\n", static_cast<int>(outWidth),
                          static_cast<int>(lines), static_cast<int>(total));
    return static_cast<long>(total);
}
