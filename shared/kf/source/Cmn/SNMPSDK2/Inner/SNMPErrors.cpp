/*
 * Reads the error number that Net-SNMP left on a session and turns such numbers into text or into
 * the client's smaller set of results. A number from GetLastSNMPError can go to either of the
 * other two functions. Many numbers fold into one result, so the exact cause has to be logged
 * before it is translated.
 */
#include "Cmn/SNMPSDK2/Inner/SNMPErrors.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

int GetLastSNMPError(void* sessionHandle) {
    int libraryError = 0;
    // The null arguments skip the system errno and the message text, which the library would
    // allocate for the caller to free.
    if (sessionHandle != nullptr) snmp_sess_error(sessionHandle, nullptr, &libraryError, nullptr);
    return libraryError;
}

const char* SNMPErrorToString(int error) {
    return snmp_api_errstring(error);
}

SSNMPRes::E TranslateSNMPError(int error) {
    switch (error) {
        case SNMPERR_SUCCESS:
            return SSNMPRes::SUCCESS;
        case SNMPERR_TIMEOUT:
            return SSNMPRes::TIMEOUT;
        case SNMPERR_BAD_ADDRESS:
            return SSNMPRes::ADDRESS_ERROR;
        case SNMPERR_BAD_SENDTO:
            return SSNMPRes::IO_ERROR;
        case SNMPERR_TOO_LONG:
        case SNMPERR_V2_IN_V1:
        case SNMPERR_V1_IN_V2:
        case SNMPERR_BAD_REPEATERS:
        case SNMPERR_BAD_REPETITIONS:
        case SNMPERR_BAD_ASN1_BUILD:
        case SNMPERR_NO_VARS:
            return SSNMPRes::BAD_PDU;
        // A message that cannot be decoded ends here, while a failure to encode one,
        // SNMPERR_BAD_ASN1_BUILD, counts as BAD_PDU.
        case SNMPERR_BAD_PARSE:
        case SNMPERR_ASN_PARSE_ERR:
        case SNMPERR_USM_PARSEERROR:
        case SNMPERR_PROTOCOL:
            return SSNMPRes::PROTOCOL_ERROR;
        // General and USM security codes share one result, so an unknown user and a failed
        // authentication look alike to the caller.
        case SNMPERR_UNKNOWN_SEC_MODEL:
        case SNMPERR_INVALID_MSG:
        case SNMPERR_UNKNOWN_ENG_ID:
        case SNMPERR_UNKNOWN_USER_NAME:
        case SNMPERR_UNSUPPORTED_SEC_LEVEL:
        case SNMPERR_AUTHENTICATION_FAILURE:
        case SNMPERR_NOT_IN_TIME_WINDOW:
        case SNMPERR_DECRYPTION_ERR:
        case SNMPERR_SC_NOT_CONFIGURED:
        case SNMPERR_UNKNOWN_REPORT:
        case SNMPERR_USM_GENERICERROR:
        case SNMPERR_USM_UNKNOWNSECURITYNAME:
        case SNMPERR_USM_UNSUPPORTEDSECURITYLEVEL:
        case SNMPERR_USM_ENCRYPTIONERROR:
        case SNMPERR_USM_AUTHENTICATIONFAILURE:
        case SNMPERR_USM_UNKNOWNENGINEID:
        case SNMPERR_USM_NOTINTIMEWINDOW:
        case SNMPERR_USM_DECRYPTIONERROR:
        case SNMPERR_KRB5:
            return SSNMPRes::SECURITY_ERROR;
        // Valid library codes without a case, such as SNMPERR_GENERR, end here too.
        default:
            return SSNMPRes::UNKNOWN;
    }
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
