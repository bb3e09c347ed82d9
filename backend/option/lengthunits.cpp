#include "backend/option/lengthunits.h"

#include <climits>
#include <cstdint>

namespace SANEBackendVREX {

namespace {
// The product is formed in 64 bits so that no input overflows; the division stays in single precision,
// which gives the established results for every product that fits 32 bits.
int Rounded(int64_t product, float divisor) {
    const double value = static_cast<double>(static_cast<float>(product) / divisor) + 0.5;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}
}  // namespace

int mm_to_pxu(int mm) {
    return Rounded(static_cast<int64_t>(mm) * 12000, 254.0f);
}

int pxu_to_mm(int pxu) {
    return Rounded(static_cast<int64_t>(pxu) * 254, 12000.0f);
}

}  // namespace SANEBackendVREX
