/*
 * Converts one MCU of Y, Cb and Cr samples to 3-byte pixels, taking the colour offsets from
 * kJFIFColour through JFIFChroma. Sample strides stay fixed when rows or cols are clipped, so
 * clipping shifts no sample index.
 */
#include "imaging/Inner/JFIFColour.h"

namespace ImgLib::Inner {

// Constant-initialised, so code that runs during static start-up can already use it.
constexpr JFIFColourTables kJFIFColour;

void JFIFWriteMcu444(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, size_t rowBytes,
                     uint32_t rows, uint32_t cols) {
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* px = dst + r * rowBytes;
        for (uint32_t c = 0; c < cols; ++c, px += 3) {
            const uint32_t i = r * 8 + c;
            JFIFChroma(cb[i], cr[i]).Put(y[i], px);
        }
    }
}

void JFIFWriteMcu420(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, size_t rowBytes,
                     uint32_t rows, uint32_t cols) {
    if (rows == 16 && cols == 16) {
        for (uint32_t r = 0; r < 16; r += 2) {
            uint8_t* px0 = dst + r * rowBytes;
            uint8_t* px1 = px0 + rowBytes;
            const uint8_t* y0 = y + r * 16;
            const uint8_t* y1 = y0 + 16;
            // r is even here, so r * 4 equals (r / 2) * 8: luma row 6 reads chroma row 3, at
            // offset 24.
            const uint8_t* cbRow = cb + r * 4;
            const uint8_t* crRow = cr + r * 4;
            for (uint32_t c = 0; c < 8; ++c) {
                const JFIFChroma chroma(cbRow[c], crRow[c]);
                chroma.Put(y0[2 * c], px0 + 6 * c);
                chroma.Put(y0[2 * c + 1], px0 + 6 * c + 3);
                chroma.Put(y1[2 * c], px1 + 6 * c);
                chroma.Put(y1[2 * c + 1], px1 + 6 * c + 3);
            }
        }
        return;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* px = dst + r * rowBytes;
        for (uint32_t c = 0; c < cols; ++c, px += 3) {
            // Clipped sizes may be odd, so chroma is looked up per pixel: row 5, column 9 takes
            // sample 2 * 8 + 4 = 20.
            const uint32_t i = (r / 2) * 8 + c / 2;
            JFIFChroma(cb[i], cr[i]).Put(y[r * 16 + c], px);
        }
    }
}

}  // namespace ImgLib::Inner
