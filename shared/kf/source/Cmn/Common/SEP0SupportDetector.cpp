/*
 * Compares a control-endpoint reply byte for byte with an 8-byte sign that has no terminating
 * zero, so lengths come from the array's size and a longer reply beginning with the sign does not
 * match.
 */
#include "Cmn/Common/SEP0SupportDetector.h"

#include <cstring>

namespace KestrinFramework {
namespace Common {

const unsigned char SEP0SupportDetector::s_not_supported[8] = {'N', 'O', 'T', 'S', 'P', 'P', 'R', 'T'};

bool SEP0SupportDetector::IsEP0UnsupportedSign(const void* data, unsigned long length) {
    if (length == 0) return true;
    return length == sizeof s_not_supported && data != nullptr &&
           std::memcmp(data, s_not_supported, sizeof s_not_supported) == 0;
}

unsigned long SEP0SupportDetector::EP0UnsupportedSignLength() {
    return sizeof s_not_supported;
}

}  // namespace Common
}  // namespace KestrinFramework
