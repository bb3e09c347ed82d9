/*
 * Entry points of the resampler: a request is stored and its factors derived, then each band is
 * routed by method and, for some methods, by bit depth to the code that does the work. Create has
 * to come first, since the methods read the stored request, the scales and the power-of-two factor
 * from the object. Two helpers at the end compute grey ramps whose length is that factor.
 */
#include "imaging/ImageResample.h"

CImageResample::CImageResample() = default;

CImageResample::~CImageResample() = default;

int CImageResample::Create(tagRESAMPLEINFO* request) {
    info = *request;
    // The taps follow from the scale.
    columnTaps.reset();
    if (info->method == rmCustom) {
        // Real division keeps fractions: 200 to 300 pixels gives 1.5. Column taps are cached by
        // widths and channels, not by this scale, so they must be dropped with each new request.
        xScale = static_cast<double>(info->dstWidth) / static_cast<double>(info->srcWidth);
        yScale = static_cast<double>(info->dstHeight) / static_cast<double>(info->srcHeight);
    } else if (info->method == rmExponent || info->method == rmExponentH || info->method == rmExponentV) {
        // The remainder keeps the shift below the width of the type: 3 gives 8, while 32 wraps to
        // 0 and gives 1.
        factor = 1u << (static_cast<uint32_t>(info->dstWidth) % 32);
    }
    return 1;
}

long CImageResample::Apply(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                           const unsigned char* src, FilterStage stage, unsigned char* dst,
                           IMAGEtagSIZE* size) {
    // Cleared before any check, so a refused call reports 0 by 0.
    if (size) *size = IMAGEtagSIZE{0, 0};
    if (!info) return -1;
    switch (info->method) {
        case rmTwoThirds:
            return ApplyTwoThirds(width, height, bitsPerPixel, src, stage, dst, size);
        case rmExponent:
            return ApplyExponent(width, height, bitsPerPixel, src, stage, dst, size);
        case rmCustom:
            return ApplyCustom(width, height, bitsPerPixel, src, stage, dst, size);
        case rmExponentH:
            return ApplyExponentH(width, height, bitsPerPixel, src, stage, dst, size);
        case rmExponentV:
            return ApplyExponentV(width, height, bitsPerPixel, src, stage, dst, size);
    }
    // Create accepts unknown methods; they are refused here.
    return -1;
}

long CImageResample::ApplyTwoThirds(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                    const unsigned char* src, FilterStage stage, unsigned char* dst,
                                    IMAGEtagSIZE* size) {
    switch (bitsPerPixel) {
        case 8:
            return ApplyTwoThirds256(width, height, src, stage, dst, size);
        case 24:
            return ApplyTwoThirdsRGB(width, height, src, stage, dst, size);
        case 1:
            return ApplyTwoThirdsBW(width, height, src, stage, dst, size);
    }
    return -1;
}

long CImageResample::ApplyCustom(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                                 const unsigned char* src, FilterStage stage, unsigned char* dst,
                                 IMAGEtagSIZE* size) {
    switch (bitsPerPixel) {
        case 8:
            return ApplyCustom256(width, height, src, stage, dst, size);
        case 24:
            return ApplyCustomRGB(width, height, src, stage, dst, size);
        case 1:
            return ApplyCustomBW(width, height, src, stage, dst, size);
    }
    return -1;
}

int CImageResample::CreatePixels8bpp(unsigned char* base, unsigned char* next, unsigned long stride) {
    const uint64_t n = factor;
    if (n <= 1) return 1;
    for (uint64_t k = 1; k < n; ++k) {
        unsigned char* row = base + k * stride;
        for (uint64_t i = 0; i < n; ++i) {
            // With n = 4, base 200 and next 100, row 1 gets 25 + 150 = 175. Each product is
            // truncated before the sum, which therefore never exceeds 255.
            const uint64_t fade = base[i] * (n - k) / n;
            row[i] = static_cast<unsigned char>(next ? next[i] * k / n + fade : fade);
        }
    }
    return static_cast<int>(n);
}

int CImageResample::CopyPixels8bpp(unsigned char* dst, unsigned char a, unsigned char b) {
    const uint64_t n = factor;
    // Truncated once, after the sum: n = 4 from 0 to 100 gives 0, 25, 50, 75, so b itself is left
    // out.
    for (uint64_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(((n - i) * a + i * b) / n);
    return static_cast<int>(n);
}
