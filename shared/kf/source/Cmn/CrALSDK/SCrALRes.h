#pragma once

namespace KestrinFramework {
namespace CrALSDK {

// Results of the crypto layer's operations; 0 is success.
struct SCrALRes {
    enum E {
        SUCCESS = 0,
        UNKNOWN = 1,
        MISUSE = 2,
        NOT_SUPPORTED = 3,
        INVALID_PARAMETER = 4,
    };

    // The name printed in log lines; "UNDEFINED" for any other value.
    static const char* toString(E result);
};

}  // namespace CrALSDK
}  // namespace KestrinFramework
