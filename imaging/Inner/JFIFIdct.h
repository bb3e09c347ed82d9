// Separable 8x8 integer inverse DCT in 13-bit fixed point with the output level shift and clamp.
#pragma once

#include <cstdint>

namespace ImgLib::Inner {

// coef: 64 dequantised coefficients in natural order. Writes 8 rows of 8 samples, stride apart.
void JFIFInverseDct(const int16_t* coef, uint8_t* out, int stride);

// The same for blocks whose coefficients all lie in rows and columns 0-5, or 0-3.
void JFIFInverseDct6(const int16_t* coef, uint8_t* out, int stride);
void JFIFInverseDct4(const int16_t* coef, uint8_t* out, int stride);

// The same for a block whose only non-zero coefficient is the DC one.
void JFIFInverseDctDcOnly(int16_t dc, uint8_t* out, int stride);

}  // namespace ImgLib::Inner
