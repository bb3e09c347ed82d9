/*
 * Cuts the text out of a device-ID reply, bounded by both the announced length and the bytes
 * received.
 */
#include "Cmn/USBSDK/Inner/DeviceIdReply.h"

#include <cstring>
#include <vector>

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

SUSBRes::E DeviceIdReply::Take(const unsigned char* reply, uint32_t received, uint32_t length,
                               TKFString<char>& id) {
    if (length < 2 || received < 2) return SUSBRes::UNKNOWN;
    // With length 20 but 12 bytes received, end is 12 and at most 10 bytes of text are read.
    const uint32_t end = length < received ? length : received;
    const unsigned char* text = reply + 2;
    const size_t size = end - 2;
    const void* zero = std::memchr(text, 0, size);
    const size_t count = zero != nullptr ? static_cast<const unsigned char*>(zero) - text : size;
    // Copied because the reply need not contain a terminator.
    std::vector<char> copy(text, text + count);
    copy.push_back('\0');
    id = copy.data();
    return SUSBRes::SUCCESS;
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
