#include "imaging/Inner/RasterBits.h"

#include <cstring>

namespace ImgLib {
namespace Raster {

const unsigned char kBitReverse[256] = {
#define R2(n) n, n + 2 * 64, n + 1 * 64, n + 3 * 64
#define R4(n) R2(n), R2(n + 2 * 16), R2(n + 1 * 16), R2(n + 3 * 16)
#define R6(n) R4(n), R4(n + 2 * 4), R4(n + 1 * 4), R4(n + 3 * 4)
    R6(0), R6(2), R6(1), R6(3)
#undef R6
#undef R4
#undef R2
};

void CopyBits(unsigned char* dst, uint64_t dstBit, const unsigned char* src, uint64_t srcBit,
              uint64_t count) {
    if ((dstBit & 7) == 0 && (srcBit & 7) == 0) {
        std::memcpy(dst + dstBit / 8, src + srcBit / 8, count / 8);
        const uint64_t done = count & ~uint64_t{7};
        dstBit += done;
        srcBit += done;
        count -= done;
    }
    for (uint64_t i = 0; i < count; ++i) PutBit(dst, dstBit + i, GetBit(src, srcBit + i));
}

}  // namespace Raster
}  // namespace ImgLib
