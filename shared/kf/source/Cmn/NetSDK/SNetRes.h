#pragma once

namespace KestrinFramework {
namespace NetSDK {

// Results of the IP networking layer. The numbers are fixed: device ports translate them by value.
struct SNetRes {
    enum E : int {
        SUCCESS = 0,
        UNKNOWN = 1,
        MISUSE = 2,
        NOT_SUPPORTED = 3,
        ADDRESS_ERROR = 4,
        CONNECTION_ERROR = 5,
        TIMEOUT = 6
    };

    // The name used in log lines: "SUCCESS", "UNKNOWN", ..., "NO_CONNECTION" for CONNECTION_ERROR,
    // "UNDEFINED" for any other number.
    static const char* ToString(int result);
};

}  // namespace NetSDK
}  // namespace KestrinFramework
