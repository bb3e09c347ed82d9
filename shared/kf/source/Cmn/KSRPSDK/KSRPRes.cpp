/*
 * Maps result codes to fixed names through a table indexed by the code.
 */
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace KSRPSDK {

const char* KSRPRes::toString(E result) {
    // A name's position is its code, so a new result needs its name at the matching index, or the
    // later ones shift.
    static const char* const kNames[] = {
        "SUCCESS",
        "CANCEL",
        "UNKNOWN_ERROR",
        "NO_DOCUMENT",
        "DOCUMENT_JAM",
        "COVER_OPEN",
        "LOCKED",
        "BUSY",
        "INVALID_AREA",
        "INVALID_PARAMETER",
        "SECURITY_ERROR",
        "INVALID_ID",
        "INVALID_PASSWORD",
        "AUTHENTICATION_ERROR",
        "USER_ID_OR_PASSWORD_IS_EMPTY",
        "NO_PERMISSION",
        "EXCEEDED_ACCOUNT_QUOTA",
        "ALREADY_SCAN_ALL_SPECIFIED_PAGES",
        "TIMEOUT",
        "STATUS_BUSY",
        "BANKNOTE",
        "DEVICE_ACCESS_ERROR",
        "DEVICE_IO_ERROR",
        "DEVICE_TIMEOUT",
        "NOT_SUPPORTED",
        "NOT_SUPPORTED_BY_DEVICE",
        "PROTOCOL_ERROR",
    };
    // Compared as unsigned so that negative values fall outside the table too.
    const unsigned int index = static_cast<unsigned int>(result);
    // The limit follows the table: with 27 names, 26 gives "PROTOCOL_ERROR" and 27 gives
    // "UNDEFINED_ERROR".
    if (index >= sizeof(kNames) / sizeof(kNames[0])) return "UNDEFINED_ERROR";
    return kNames[index];
}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
