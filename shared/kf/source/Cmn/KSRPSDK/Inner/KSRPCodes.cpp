/*
 * Turns protocol codes into their enumerator names, as text such as a log line can use. Each
 * function is a plain lookup without state, returns a string literal that the caller must not
 * free, and gives an empty string, never null, for a value it does not know.
 */
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// The status is matched as a whole value, not bit by bit: 8 is BUSY and 9 is SCANNER_IN_USE, while
// 1 matches nothing and gives an empty string.
const char* KSRPStatusCode::toString(unsigned int status) {
    switch (status) {
        case GOOD:
            return "GOOD";
        case CHECK_CONDITION:
            return "CHECK_CONDITION";
        case CANCEL:
            return "CANCEL";
        case BUSY:
            return "BUSY";
        case SCANNER_IN_USE:
            return "SCANNER_IN_USE";
        case NOT_SUPPORT:
            return "NOT_SUPPORT";
    }
    return "";
}

const char* KSRPMsgCode::toString(E code) {
    switch (code) {
        case NO_CODE:
            return "NO_CODE";
        case INFO:
            return "INFO";
        case STATE:
            return "STATE";
        case PARAMS:
            return "PARAMS";
        case PARAMS_PREVIEW:
            return "PARAMS_PREVIEW";
        case JPEG_HEADER_BLOCK:
            return "JPEG_HEADER_BLOCK";
        case LINK_BLOCK:
            return "LINK_BLOCK";
        case END_BLOCK:
            return "END_BLOCK";
    }
    return "";
}

const char* KSRPAuthenticationResult::toString(E result) {
    switch (result) {
        case SUCCESS:
            return "SUCCESS";
        case INVALID_ID:
            return "INVALID_ID";
        case INVALID_PASSWORD:
            return "INVALID_PASSWORD";
        case NO_PERMISSION:
            return "NO_PERMISSION";
        case INSUFFICIENT_QUOTA:
            return "INSUFFICIENT_QUOTA";
        case AUTHENTICATION_ERROR:
            return "AUTHENTICATION_ERROR";
    }
    return "";
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
