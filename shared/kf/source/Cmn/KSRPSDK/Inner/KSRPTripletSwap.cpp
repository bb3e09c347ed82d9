#include "Cmn/KSRPSDK/Inner/KSRPTripletSwap.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KSRP_TRIPLETS_SSSE3 1
#endif

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

// Four pixels at a time through a copy, which the compiler keeps in registers.
void SwapPortable(unsigned char* p, unsigned int pixels) {
    unsigned int i = 0;
    for (; i + 4 <= pixels; i += 4, p += 12) {
        unsigned char t[12];
        std::memcpy(t, p, sizeof(t));
        for (int k = 0; k < 12; k += 3) {
            p[k] = t[k + 2];
            p[k + 2] = t[k];
        }
    }
    for (; i < pixels; ++i, p += 3) std::swap(p[0], p[2]);
}

#ifdef KSRP_TRIPLETS_SSSE3
// Five pixels per 16-byte shuffle, the 16th byte passing through. Six loads before six stores: a load
// that overlapped the previous store would wait for it.
__attribute__((target("ssse3"))) void SwapSsse3(unsigned char* p, unsigned int pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    unsigned int i = 0;
    // 31 pixels: the last load reads one byte past the 30 pixels of the round.
    for (; i + 31 <= pixels; i += 30, p += 90) {
        __m128i v[6];
        for (int k = 0; k < 6; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 15 * k));
        for (int k = 0; k < 6; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 15 * k), _mm_shuffle_epi8(v[k], order));
    }
    SwapPortable(p, pixels - i);
}
#endif

}  // namespace

void SwapTripletEnds(unsigned char* data, unsigned int pixels) {
#ifdef KSRP_TRIPLETS_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        SwapSsse3(data, pixels);
        return;
    }
#endif
    SwapPortable(data, pixels);
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
