/*
 * Turns an SSNMPRes result code into the fixed text that log lines print for it.
 */
#include "Cmn/SNMPSDK2/SSNMPRes.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

const char* SSNMPRes::ToString(E result) {
    static const char* const kNames[] = {"SUCCESS",  "UNKNOWN",        "MISUSE",
                                         "TIMEOUT",  "ADDRESS_ERROR",  "BAD_PDU",
                                         "IO_ERROR", "PROTOCOL_ERROR", "SECURITY_ERROR"};
    // The value indexes the table, so its order must match the enum: 3 gives "TIMEOUT", 9 gives
    // "UNDEFINED".
    const int value = static_cast<int>(result);
    if (value < 0 || value >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "UNDEFINED";
    return kNames[value];
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
