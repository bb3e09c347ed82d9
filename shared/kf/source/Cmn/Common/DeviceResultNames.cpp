#include "Cmn/Common/SDevicePortRes.h"
#include "Cmn/Common/SDeviceRes.h"

namespace KestrinFramework {
namespace Common {

namespace {

// Both enumerations share the names of 0 to 6; only the last one differs.
const char* const kSharedNames[] = {"SUCCESS",      "UNKNOWN", "MISUSE",  "NOT_SUPPORTED",
                                    "ACCESS_ERROR", "TIMEOUT", "IO_ERROR"};
const int kSharedCount = sizeof kSharedNames / sizeof kSharedNames[0];

const char* NameOf(int value, const char* lastName) {
    if (value >= 0 && value < kSharedCount) return kSharedNames[value];
    if (value == kSharedCount) return lastName;
    return "UNDEFINED";
}

}  // namespace

const char* SDevicePortRes::toString(E result) {
    return NameOf(static_cast<int>(result), "CORRUPTED");
}

const char* SDeviceRes::toString(E result) {
    return NameOf(static_cast<int>(result), "CANCEL");
}

}  // namespace Common
}  // namespace KestrinFramework
