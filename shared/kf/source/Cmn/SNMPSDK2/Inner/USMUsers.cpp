/*
 * Keeps a count of open sessions per SNMPv3 user name and, when the count of a name falls to zero,
 * wipes and frees that name's entries in the Net-SNMP user list. Each release must pair with an
 * earlier retain of the same name; an empty name is ignored by both.
 */
#include "Cmn/SNMPSDK2/Inner/USMUsers.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <map>

#include "Cmn/SNMPSDK2/Inner/SecretWipe.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

namespace {

// Open sessions by user name; guarded by the Net-SNMP lock.
std::map<std::string, int>& OpenSessions() {
    static std::map<std::string, int> counts;
    return counts;
}

void WipeUser(usmUser& user) {
    WipeBytes(user.authKey, user.authKeyLen);
    WipeBytes(user.authKeyKu, user.authKeyKuLen);
    WipeBytes(user.privKey, user.privKeyLen);
    WipeBytes(user.privKeyKu, user.privKeyKuLen);
}

}  // namespace

void RetainUSMUser(const std::string& securityName) {
    if (!securityName.empty()) ++OpenSessions()[securityName];
}

void ReleaseUSMUser(const std::string& securityName) {
    if (securityName.empty()) return;
    auto found = OpenSessions().find(securityName);
    if (found == OpenSessions().end()) return;
    if (--found->second > 0) return;
    OpenSessions().erase(found);
    usmUser* user = usm_get_userList();
    while (user != nullptr) {
        // Taken before the entry is freed, because its next pointer dies with it; the walk goes on
        // since several entries can share one name.
        usmUser* next = user->next;
        if (user->name != nullptr && securityName == user->name) {
            WipeUser(*user);
            usm_remove_user(user);
            usm_free_user(user);
        }
        user = next;
    }
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
