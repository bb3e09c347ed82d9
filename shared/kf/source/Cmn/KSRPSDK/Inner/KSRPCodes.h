#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Reply byte 1. Any value not listed is a wrong status.
struct KSRPStatusCode {
    enum E {
        GOOD = 0,
        CHECK_CONDITION = 2,
        CANCEL = 4,
        BUSY = 8,
        SCANNER_IN_USE = 9,
        NOT_SUPPORT = 255,
    };
    // "" for a value not listed.
    static const char* toString(unsigned int status);
};

// The message code of a reply (byte 3 of the 32-byte form, byte 6 of the 255-byte form).
struct KSRPMsgCode {
    enum E {
        NO_CODE = 0x00,
        INFO = 0x10,
        STATE = 0x20,
        PARAMS = 0x30,
        PARAMS_PREVIEW = 0x31,
        JPEG_HEADER_BLOCK = 0x70,
        LINK_BLOCK = 0x80,
        END_BLOCK = 0x81,
    };
    // "" for a value not listed.
    static const char* toString(E code);
};

// Bits of the scanner's state word. Only the bits of COUNTED mean anything; a word without any of
// them is a protocol error.
struct KSRPScannerState {
    enum E {
        READY = 0x0001,
        NO_DOCUMENT = 0x0010,
        DOCUMENT_JAM = 0x0020,
        COVER_OPEN = 0x0040,
        WARMING_UP = 0x0080,
        LOCKED = 0x0100,
        INVALID_AREA = 0x0200,
        BUSY = 0x0400,
        SECURITY_ERROR = 0x0800,
        BANKNOTE = 0x1000,
        EXCEEDED_ACCOUNT_QUOTA = 0x2000,
        COUNTED = 0x3FFF,
    };
};

// The command codes of the protocol.
struct KSRPCommandCode {
    enum E {
        ABORT = 0x06,
        INQUIRY = 0x12,
        EXTENDED_INQUIRY = 0x13,
        RESERVE = 0x16,
        RELEASE = 0x17,
        CHECK_START_EVENT = 0x20,
        TIMEOUT_PROTOCOL = 0x22,
        SET_WINDOW = 0x24,
        EXTENDED_SET_WINDOW = 0x25,
        READ = 0x28,
        READ_IMAGE = 0x29,
        OBJECT_POSITION = 0x31,
        EXCHANGE_PUBLIC_KEY = 0x64,
        USER_AUTHENTICATION = 0x66,
    };
};

// USER AUTHENTICATION reply byte 9.
struct KSRPAuthenticationResult {
    enum E {
        SUCCESS = 0,
        INVALID_ID = 1,
        INVALID_PASSWORD = 2,
        NO_PERMISSION = 3,
        INSUFFICIENT_QUOTA = 4,
        AUTHENTICATION_ERROR = 255,
    };
    // "" for a value not listed.
    static const char* toString(E result);
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
