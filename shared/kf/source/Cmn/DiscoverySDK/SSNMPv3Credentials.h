/*
 * Plain public data for one user: nothing here checks that the fields agree.
 */
#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace DiscoverySDK {

// The SNMPv3 user of a network search.
struct SSNMPv3Credentials {
    enum SecurityLevel : uint32_t { NoAuthNoPriv = 0, AuthNoPriv = 1, AuthPriv = 2 };
    enum AuthProtocol : uint32_t { MD5 = 0, SHA1 = 1 };
    enum PrivProtocol : uint32_t { DES = 0, AES = 1 };

    // The default level asks for neither authentication nor privacy, so MD5 and DES stay mere
    // starting values until securityLevel is raised.
    SSNMPv3Credentials() : securityLevel(NoAuthNoPriv), authProtocol(MD5), privProtocol(DES) {}

    uint32_t securityLevel;
    uint32_t authProtocol;
    uint32_t privProtocol;
    TKFString<char> userName;
    TKFString<char> privPassphrase;
    TKFString<char> authPassphrase;
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
