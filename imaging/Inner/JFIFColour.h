// YCbCr to RGB with the JFIF coefficients in 16.16 fixed point, products looked up per sample value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImgLib::Inner {

struct JFIFColourTables {
    // 1.402, 0.344136, 0.714136 and 1.772 in 16.16, rounded.
    static constexpr int32_t kR = 91881, kGB = 22554, kGR = 46802, kB = 116130;

    // (Y*65536 + K*(C-128) + 32768) >> 16 is Y + ((K*(C-128) + 32768) >> 16), so the red and blue
    // offsets are tabled already shifted; green sums its two products before the shift.
    int32_t redOffset[256] = {};
    int32_t blueOffset[256] = {};
    int32_t greenFromCb[256] = {};  // -K_GB*(Cb-128)
    int32_t greenFromCr[256] = {};  // -K_GR*(Cr-128) + 32768
    uint8_t clamp[1024] = {};       // index value + 384

    constexpr JFIFColourTables() {
        for (int i = 0; i < 256; ++i) {
            redOffset[i] = (kR * (i - 128) + 32768) >> 16;
            blueOffset[i] = (kB * (i - 128) + 32768) >> 16;
            greenFromCb[i] = -kGB * (i - 128);
            greenFromCr[i] = -kGR * (i - 128) + 32768;
        }
        for (int i = 0; i < 1024; ++i) clamp[i] = uint8_t(i < 384 ? 0 : (i > 384 + 255 ? 255 : i - 384));
    }
};

extern const JFIFColourTables kJFIFColour;

// One chroma pair's offsets, shared by the pixels it covers.
struct JFIFChroma {
    int32_t r, g, b;
    JFIFChroma(uint8_t cb, uint8_t cr)
        : r(kJFIFColour.redOffset[cr]),
          g((kJFIFColour.greenFromCb[cb] + kJFIFColour.greenFromCr[cr]) >> 16),
          b(kJFIFColour.blueOffset[cb]) {}

    void Put(uint8_t y, uint8_t* rgb) const {
        const uint8_t* c = kJFIFColour.clamp + 384 + y;
        rgb[0] = c[r];
        rgb[1] = c[g];
        rgb[2] = c[b];
    }
};

// RGB pixels of one MCU into rows rowBytes apart, the visible rows x cols only. 4:4:4: 8x8 samples
// of each component; 4:2:0: 16x16 luma (stride 16), each 8x8 chroma sample covering 2x2 pixels.
void JFIFWriteMcu444(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, size_t rowBytes,
                     uint32_t rows, uint32_t cols);
void JFIFWriteMcu420(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, size_t rowBytes,
                     uint32_t rows, uint32_t cols);

}  // namespace ImgLib::Inner
