#pragma once

namespace KestrinFramework {
namespace SNMPSDK2 {

// The result of every operation of the SNMP client that can fail.
struct SSNMPRes {
    // Fixed to int, so a value outside the table is still a valid value of the type.
    enum E : int {
        SUCCESS = 0,
        UNKNOWN = 1,         // unexpected failures, unsupported choices, unmatched library errors
        MISUSE = 2,          // wrong state, missing or inconsistent arguments
        TIMEOUT = 3,         // no answer within the retries
        ADDRESS_ERROR = 4,   // unknown host, unusable local address
        BAD_PDU = 5,         // a PDU the library could not encode or send as asked
        IO_ERROR = 6,        // socket failures
        PROTOCOL_ERROR = 7,  // malformed or unexpected replies
        SECURITY_ERROR = 8,  // SNMPv3 security failures and unsupported security choices
    };

    // The name for log texts; "UNDEFINED" for any other value.
    static const char* ToString(E result);
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
