// Up-scaling of device lines by whole factors through the band resampler.
#pragma once

#include "imaging/ImageResample.h"

namespace SANEBackendVREX {

class Converter {
public:
    // The resampler is set up for bands of `bandHeight` lines of `width` pixels.
    Converter(int scaleX, int scaleY, unsigned long width, unsigned long bandHeight, unsigned bitsPerPixel);
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Resamples `lines` lines at `src` into `dst`; a null `dst` only reports the size. Returns the bytes
    // produced (0 when none, -1 when the resampler refuses) and their geometry in `produced`.
    long conv(unsigned long lines, const unsigned char* src, FilterStage stage, unsigned char* dst,
              IMAGEtagSIZE* produced = nullptr);
    // As conv, but only output rows [firstRow, firstRow + rows) of the band; see makesParts.
    long convRows(unsigned long lines, const unsigned char* src, FilterStage stage, unsigned char* dst,
                  IMAGEtagSIZE* produced, uint64_t firstRow, uint64_t rows);
    // Whether a band can be made in parts with convRows (scaling in both directions).
    bool makesParts() const { return m_scale_x > 1 && m_scale_y > 1; }
    // Whether a band's lines converted a few at a time, in order, give what the band gives at once
    // (scaling in one direction: each line is enlarged alone, or with the line carried before it).
    bool splitsBands() const { return (m_scale_x > 1) != (m_scale_y > 1); }

    // The exponent k of the highest power 2^k (k = 1..6) set in s; 0 for s of 0 or 1.
    static int scale_to_power(int s);

    unsigned long sourceWidth() const { return m_width; }

private:
    unsigned long m_width;
    unsigned m_bits;
    CImageResample m_resample;
    int m_scale_x;
    int m_scale_y;
};

}  // namespace SANEBackendVREX
