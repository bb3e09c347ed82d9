#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// An IEEE 1284 device-ID reply: a 2-byte big-endian length that counts itself, then the text. The
// length comes from the device, so it is never trusted beyond the bytes received.
struct DeviceIdReply {
    static uint32_t Length(const unsigned char* reply) { return reply[0] * 256u + reply[1]; }
    // A length that does not fit the first 256-byte buffer is asked for again with its own size.
    static bool NeedsSecondRequest(uint32_t length) { return length >= 255; }
    static uint32_t SecondRequestSize(uint32_t length, uint32_t limit) {
        return length + 2 < limit ? length + 2 : limit;
    }
    // The text of a reply of `received` bytes whose length field says `length`: UNKNOWN when the
    // length is below its own size; else the text up to the first zero within the shorter of the two.
    static SUSBRes::E Take(const unsigned char* reply, uint32_t received, uint32_t length,
                           TKFString<char>& id);
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
