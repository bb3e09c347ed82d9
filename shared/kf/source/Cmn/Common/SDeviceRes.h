#pragma once

namespace KestrinFramework {
namespace Common {

// The result of an SDevice operation.
struct SDeviceRes {
    // Fixed to int, so a value outside the table is still a valid value of the type.
    enum E : int {
        SUCCESS = 0,
        UNKNOWN = 1,
        MISUSE = 2,
        NOT_SUPPORTED = 3,
        ACCESS_ERROR = 4,
        TIMEOUT = 5,
        IO_ERROR = 6,
        CANCEL = 7,
    };

    // The name for log texts; "UNDEFINED" for any other value.
    static const char* toString(E result);
};

}  // namespace Common
}  // namespace KestrinFramework
