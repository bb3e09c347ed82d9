// Rotation and mirroring of whole packed rasters at 1, 8 and 24 bits per pixel.
//
// Rows at 8 and 24 bits are width * bytes-per-pixel long; at 1 bit every row of the source and of the
// result is padded to whole bytes (most significant bit first) and the padding bits of the destination
// are left as they are. `width` and `height` describe the source. Each operation returns the byte
// count of the result, or -1 for a depth other than 1, 8 and 24 (nothing written); a null `dst` only
// asks for the count. `src` and `dst` must not overlap.
#pragma once

class CImageTransform {
public:
    CImageTransform() {}
    virtual ~CImageTransform() {}

    // A quarter turn counter-clockwise: dst(row width-1-x, column y) = src(row y, column x).
    static long Rotate90(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                         const unsigned char* src, unsigned char* dst);
    static long Rotate180(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                          const unsigned char* src, unsigned char* dst);
    // A quarter turn clockwise: dst(row x, column height-1-y) = src(row y, column x).
    static long Rotate270(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                          const unsigned char* src, unsigned char* dst);
    // Left and right exchanged.
    static long VerticalFlip(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                             const unsigned char* src, unsigned char* dst);
    // Top and bottom exchanged.
    static long HorizontalFlip(unsigned long width, unsigned long height, unsigned int bitsPerPixel,
                               const unsigned char* src, unsigned char* dst);
};
