/*
 * Gives the log name of a result number. It takes a plain int and returns string literals, so
 * numbers outside the enum are accepted and the caller never frees the text.
 */
#include "Cmn/NetSDK/SNetRes.h"

namespace KestrinFramework {
namespace NetSDK {

const char* SNetRes::ToString(int result) {
    switch (result) {
        case SUCCESS:
            return "SUCCESS";
        case UNKNOWN:
            return "UNKNOWN";
        case MISUSE:
            return "MISUSE";
        case NOT_SUPPORTED:
            return "NOT_SUPPORTED";
        case ADDRESS_ERROR:
            return "ADDRESS_ERROR";
        case CONNECTION_ERROR:
            return "NO_CONNECTION";
        case TIMEOUT:
            return "TIMEOUT";
        default:
            return "UNDEFINED";
    }
}

}  // namespace NetSDK
}  // namespace KestrinFramework
