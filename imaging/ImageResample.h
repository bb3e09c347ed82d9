// Band-wise resampling of a page: a fixed 3-to-2 reduction, enlargement by powers of two and scaling by
// real factors, at 1, 8 and 24 bits per pixel. One object serves one page stream: Create once, then
// Apply per band with fsFirst for the page's first band, fsMiddle for the following ones and
// optionally fsLast to flush what is carried. The power-of-two methods trace through
// external_log_function.
//
// Rasters are packed: 8 bits one byte a pixel, 24 bits three bytes a pixel, 1 bit eight pixels a byte
// with the first in the most significant bit and source rows of `width` bits (a multiple of 8). The
// 1-bit rows that TwoThirds and Custom produce are padded to whole bytes; padding bits keep their values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "imaging/Inner/ByteArray.h"

enum ResampleMethod : int32_t {
    rmTwoThirds = 0,
    rmExponent = 1,
    rmCustom = 2,
    rmExponentH = 3,
    rmExponentV = 4,
};

// A fixed underlying type, so that values outside the three stages are representable and refused.
enum FilterStage : int32_t {
    fsFirst = 0,
    fsMiddle = 1,
    fsLast = 2,
};

struct tagRESAMPLEINFO {
    int32_t method;
    uint64_t srcWidth;
    uint64_t srcHeight;
    // Custom: the destination width; Exponent, ExponentH, ExponentV: the exponent k of 2^k (low 32 bits).
    uint64_t dstWidth;
    uint64_t dstHeight;
};

struct IMAGEtagSIZE {
    uint64_t width;
    uint64_t height;
};

class CImageResample {
public:
    CImageResample();
    virtual ~CImageResample();

    // Copies the request and prepares the factors; always 1.
    int Create(tagRESAMPLEINFO* info);

    // Resamples `height` lines of `width` pixels at `src` into `dst`. Returns the bytes produced, 0 when
    // nothing is produced, -1 before Create, for an unknown method, depth or stage, or when memory runs
    // out. A null `dst` only reports what would be produced and changes nothing. `size` may be null.
    long Apply(unsigned long width, unsigned long height, unsigned int bitsPerPixel, const unsigned char* src,
               FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);

    long ApplyTwoThirds(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                        const unsigned char* src, FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);
    long ApplyExponent(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                       const unsigned char* src, FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);
    long ApplyCustom(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                     const unsigned char* src, FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);
    // Custom only: rows [firstRow, firstRow + rows) of what Apply would make of this band, written from
    // the start of `dst`; the band counts into the page only with the call whose rows reach its end, so
    // a band may be made in parts, in order, by calls that pass it whole each time.
    long ApplyCustomRows(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                         const unsigned char* src, FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size,
                         uint64_t firstRow, uint64_t rows);
    long ApplyExponentH(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                        const unsigned char* src, FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);
    long ApplyExponentV(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                        const unsigned char* src, FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);

    // Grey ramps over `factor` pixels: rows k = 1 .. N-1, `stride` bytes apart below `base`, fade from
    // base towards next (towards black when next is null). Returns N, or 1 when N <= 1.
    int CreatePixels8bpp(unsigned char* base, unsigned char* next, unsigned long stride);
    // dst[i] = ((N - i) * a + i * b) / N for i < N; returns N.
    int CopyPixels8bpp(unsigned char* dst, unsigned char a, unsigned char b);

    // The per-depth operations behind ApplyTwoThirds and ApplyCustom.
    long ApplyTwoThirds256(unsigned long width, unsigned long height, const unsigned char* src,
                           FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size) {
        return ApplyTwoThirdsImpl(Depth::Grey, width, height, src, stage, dst, size);
    }
    long ApplyTwoThirdsRGB(unsigned long width, unsigned long height, const unsigned char* src,
                           FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size) {
        return ApplyTwoThirdsImpl(Depth::Rgb, width, height, src, stage, dst, size);
    }
    long ApplyTwoThirdsBW(unsigned long width, unsigned long height, const unsigned char* src,
                          FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size) {
        return ApplyTwoThirdsImpl(Depth::Bw, width, height, src, stage, dst, size);
    }
    long ApplyCustom256(unsigned long width, unsigned long height, const unsigned char* src,
                        FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size) {
        return ApplyCustomImpl(Depth::Grey, width, height, src, stage, dst, size);
    }
    long ApplyCustomRGB(unsigned long width, unsigned long height, const unsigned char* src,
                        FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size) {
        return ApplyCustomImpl(Depth::Rgb, width, height, src, stage, dst, size);
    }
    long ApplyCustomBW(unsigned long width, unsigned long height, const unsigned char* src, FilterStage stage,
                       unsigned char* dst, IMAGEtagSIZE* size) {
        return ApplyCustomImpl(Depth::Bw, width, height, src, stage, dst, size);
    }

private:
    CImageResample(const CImageResample&) = delete;
    CImageResample& operator=(const CImageResample&) = delete;

    enum class Depth { Bw, Grey, Rgb };
    long ApplyTwoThirdsImpl(Depth depth, unsigned long width, unsigned long height, const unsigned char* src,
                            FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);
    long ApplyCustomImpl(Depth depth, unsigned long width, unsigned long height, const unsigned char* src,
                         FilterStage stage, unsigned char* dst, IMAGEtagSIZE* size);

    // Which power-of-two direction a call enlarges.
    enum class Enlarge { Horizontal, Vertical, Both };
    long ApplyPowerOfTwo(Enlarge enlarge, unsigned long width, unsigned long height,
                         unsigned int bitsPerPixel, const unsigned char* src, FilterStage stage,
                         unsigned char* dst, IMAGEtagSIZE* size);

    std::optional<tagRESAMPLEINFO> info;
    // Carried lines: the last source line of ExponentV (enlarged to width * N for Exponent), or the
    // lines of TwoThirds that did not fill a group of three.
    ImgLib::Raster::ByteArray carry;
    uint64_t carryWidth = 0;
    uint64_t carryLines = 0;
    uint32_t factor = 1;
    double xScale = 1.0;
    double yScale = 1.0;
    double outSoFar = 0;
    double inSoFar = 0;
    // The carried line being built while the old one is still read.
    ImgLib::Raster::ByteArray carrySpare;
    // Custom's horizontally scaled source lines, reused across calls, and the source rows they hold;
    // the next part of a band made in parts may go on with them (the band, and the row it starts at).
    ImgLib::Raster::ByteArray scaledLines;
    uint64_t scaledRow[2] = {UINT64_MAX, UINT64_MAX};
    uint64_t scaledBand[5] = {0, 0, 0, 0, 0};
    uint64_t scaledNext = UINT64_MAX;
    // Custom's column taps, kept while the widths stay (a band made in parts needs them for every part).
    std::shared_ptr<void> columnTaps;
    uint64_t columnTapsKey[3] = {0, 0, 0};
    // The output rows of a band that ApplyCustomRows asks for.
    uint64_t windowFirst = 0;
    uint64_t windowRows = UINT64_MAX;
};
