/*
 * Turns a result code into its enumerator's name. The switch has no default, so a value outside
 * the enum reaches the final return.
 */
#include "Cmn/CrALSDK/SCrALRes.h"

namespace KestrinFramework {
namespace CrALSDK {

const char* SCrALRes::toString(E result) {
    switch (result) {
        case SUCCESS:
            return "SUCCESS";
        case UNKNOWN:
            return "UNKNOWN";
        case MISUSE:
            return "MISUSE";
        case NOT_SUPPORTED:
            return "NOT_SUPPORTED";
        case INVALID_PARAMETER:
            return "INVALID_PARAMETER";
    }
    return "UNDEFINED";
}

}  // namespace CrALSDK
}  // namespace KestrinFramework
