#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace USBSDK {

// The result of every USB operation.
struct SUSBRes {
    enum E : uint32_t {
        SUCCESS = 0,
        UNKNOWN = 1,
        MISUSE = 2,
        NOT_SUPPORTED = 3,
        ACCESS_ERROR = 4,
        TIMEOUT = 5,
        NOT_FOUND = 6,
        IO_ERROR = 7,
        BUSY = 8,
        PIPE = 9,
        IO_OVERFLOW = 10,
    };
    // The name for the log; "UNDEFINED" outside 1 to 10 (success included).
    static const char* ToString(E result);
};

}  // namespace USBSDK
}  // namespace KestrinFramework
