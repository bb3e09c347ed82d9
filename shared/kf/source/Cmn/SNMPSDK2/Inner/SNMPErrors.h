// Library error numbers of Net-SNMP: how they are read from a session, their texts, and their
// translation into the client's results.
#pragma once

#include "Cmn/SNMPSDK2/SSNMPRes.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// The library error recorded on an open single-session handle; 0 for a null handle.
int GetLastSNMPError(void* sessionHandle);

// The library's own text. Numbers outside its table share one static buffer: call with the lock held.
const char* SNMPErrorToString(int error);

// Library errors -64 to 0 by their meaning; every other number is UNKNOWN.
SSNMPRes::E TranslateSNMPError(int error);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
