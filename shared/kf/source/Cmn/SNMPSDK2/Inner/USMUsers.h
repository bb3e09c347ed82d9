// The SNMPv3 users the library keeps, with their keys, for the sessions of this process.
#pragma once

#include <string>

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// Both with the Net-SNMP lock held. An open SNMPv3 session uses the user of that name.
void RetainUSMUser(const std::string& securityName);
// When the last session of that name goes, the library's users of that name are wiped and removed,
// so that no key stays in memory and a later session with other keys does not reuse the old ones.
void ReleaseUSMUser(const std::string& securityName);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
