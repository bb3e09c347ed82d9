/*
 * Turns a result code into its name for the log.
 */
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {

const char* SUSBRes::ToString(E result) {
    static const char* const names[] = {"UNKNOWN", "MISUSE",     "NOT_SUPPORTED", "ACCESS_ERROR",
                                        "TIMEOUT", "NOT_FOUND",  "IO_ERROR",      "BUSY",
                                        "PIPE",    "IO_OVERFLOW"};
    if (result < UNKNOWN || result > IO_OVERFLOW) return "UNDEFINED";
    // The table starts at UNKNOWN (1), so TIMEOUT (5) reads names[4]; keep it in enum order.
    return names[result - UNKNOWN];
}

}  // namespace USBSDK
}  // namespace KestrinFramework
