/*
 * Enlarges bands of device lines by handing them to a resampler that the constructor configures
 * once for the given factors, width and depth. conv converts a whole band and convRows a range of
 * its output rows, with the same source, depth and stage arguments. The stage and any line carried
 * between bands make the order of calls matter.
 */
#include "backend/converter.h"

#include "backend/streamlog.h"

namespace SANEBackendVREX {

namespace {

STREAM_LOGGER("converter")

}  // namespace

Converter::Converter(int scaleX, int scaleY, unsigned long width, unsigned long bandHeight,
                     unsigned bitsPerPixel)
    : m_width(width), m_bits(bitsPerPixel), m_scale_x(scaleX), m_scale_y(scaleY) {
    STREAM_LOG(Log(), 1, "[Converter] create scale_x = %d scale_y = %d sWidth = %d sHeight = %d bits = %d",
               scaleX, scaleY, static_cast<int>(width), static_cast<int>(bandHeight),
               static_cast<int>(bitsPerPixel));
    tagRESAMPLEINFO info{};
    info.srcWidth = width;
    info.srcHeight = bandHeight;
    // For scaling in one direction the dstWidth field carries the exponent of the factor and not a
    // width: scaleY 4 gives 2. With both factors 1 the vertical method runs with exponent 0. Only
    // the two-way method gets real target sizes.
    if (scaleX <= 1) {
        info.method = rmExponentV;
        info.dstWidth = static_cast<uint32_t>(scale_to_power(scaleY));
    } else if (scaleY <= 1) {
        info.method = rmExponentH;
        info.dstWidth = static_cast<uint32_t>(scale_to_power(scaleX));
    } else {
        info.method = rmCustom;
        info.dstWidth = static_cast<uint64_t>(scaleX) * width;
        info.dstHeight = static_cast<uint64_t>(scaleY) * bandHeight;
    }
    m_resample.Create(&info);
}

long Converter::conv(unsigned long lines, const unsigned char* src, FilterStage stage, unsigned char* dst,
                     IMAGEtagSIZE* produced) {
    // These two products serve the log line only; the geometry that callers get comes from the
    // resampler.
    const long long dstWidth = static_cast<long long>(m_width) * m_scale_x;
    const long long dstHeight = static_cast<long long>(lines) * m_scale_y;
    STREAM_LOG(Log(), 0, "[conv] m_width = %d sHeight = %d, m_bits = %d, stage = %d, dim (%d, %d)",
               static_cast<int>(m_width), static_cast<int>(lines), static_cast<int>(m_bits),
               static_cast<int>(stage), static_cast<int>(dstWidth), static_cast<int>(dstHeight));
    IMAGEtagSIZE size{0, 0};
    const long bytes = m_resample.Apply(m_width, lines, m_bits, src, stage, dst, &size);
    // Without output the size is zeroed, so a caller cannot take a partly filled geometry for a
    // result.
    if (produced) *produced = bytes > 0 ? size : IMAGEtagSIZE{0, 0};
    return bytes;
}

long Converter::convRows(unsigned long lines, const unsigned char* src, FilterStage stage, unsigned char* dst,
                         IMAGEtagSIZE* produced, uint64_t firstRow, uint64_t rows) {
    IMAGEtagSIZE size{0, 0};
    const long bytes =
        m_resample.ApplyCustomRows(m_width, lines, m_bits, src, stage, dst, &size, firstRow, rows);
    if (produced) *produced = bytes > 0 ? size : IMAGEtagSIZE{0, 0};
    return bytes;
}

int Converter::scale_to_power(int s) {
    // Bits are tested from 6 down, so 4 gives 2, and 6 (binary 110) gives 2 as well. Bit 0 is not
    // tested, which is why 1 ends at 0.
    for (int k = 6; k >= 1; --k)
        if ((s >> k) & 1) return k;
    return 0;
}

}  // namespace SANEBackendVREX
