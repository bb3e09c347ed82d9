#pragma once

namespace KestrinFramework {
namespace KSRPSDK {

// The result of every operation of the scan protocol and its session; 0 is success.
struct KSRPRes {
    // Fixed to int, so any value read back is a valid value of the type.
    enum E : int {
        SUCCESS = 0,
        CANCEL = 1,
        UNKNOWN_ERROR = 2,
        NO_DOCUMENT = 3,
        DOCUMENT_JAM = 4,
        COVER_OPEN = 5,
        LOCKED = 6,
        BUSY = 7,
        INVALID_AREA = 8,
        INVALID_PARAMETER = 9,
        SECURITY_ERROR = 10,
        INVALID_ID = 11,
        INVALID_PASSWORD = 12,
        AUTHENTICATION_ERROR = 13,
        USER_ID_OR_PASSWORD_IS_EMPTY = 14,
        NO_PERMISSION = 15,
        EXCEEDED_ACCOUNT_QUOTA = 16,
        ALREADY_SCAN_ALL_SPECIFIED_PAGES = 17,
        TIMEOUT = 18,
        STATUS_BUSY = 19,
        BANKNOTE = 20,
        DEVICE_ACCESS_ERROR = 21,
        DEVICE_IO_ERROR = 22,
        DEVICE_TIMEOUT = 23,
        NOT_SUPPORTED = 24,
        NOT_SUPPORTED_BY_DEVICE = 25,
        PROTOCOL_ERROR = 26,
    };

    // The name for log lines; "UNDEFINED_ERROR" for any other value. The text is static.
    static const char* toString(E result);
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
