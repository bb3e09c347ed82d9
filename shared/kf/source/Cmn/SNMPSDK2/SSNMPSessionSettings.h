#pragma once

#include <cstdint>
#include <vector>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// The SNMPv3 user-based security choices.
struct SSNMPv3USM {
    enum SecurityLevel : int32_t { NoAuthNoPriv = 0, AuthNoPriv = 1, AuthPriv = 2 };
    enum AuthProtocol : int32_t { MD5 = 0, SHA1 = 1 };
    enum PrivProtocol : int32_t { DES = 0, AES = 1 };
    // How a key is given.
    enum KeyType : int32_t { Passphrase = 0, MasterKey = 1, LocalizedKey = 2 };
};

// The user and keys of an SNMPv3 session. Passphrases and keys are wiped when the object goes.
class SSNMPv3USMCredentials {
public:
    SSNMPv3USMCredentials();
    SSNMPv3USMCredentials(const SSNMPv3USMCredentials& other);
    SSNMPv3USMCredentials& operator=(const SSNMPv3USMCredentials& other);
    ~SSNMPv3USMCredentials();
    // Overwrites the passphrases and keys, then empties them.
    void wipe();

    TKFString<char> securityName;
    SSNMPv3USM::SecurityLevel securityLevel;
    SSNMPv3USM::AuthProtocol authProtocol;
    SSNMPv3USM::PrivProtocol privProtocol;
    SSNMPv3USM::KeyType authKeyType;
    SSNMPv3USM::KeyType privKeyType;
    TKFString<char> authPassphrase;
    TKFString<char> privPassphrase;
    std::vector<unsigned char> authKey;
    std::vector<unsigned char> privKey;
};

class SSNMPSessionSettings {
public:
    SSNMPSessionSettings() : timeout(1000), retries(5) {}
    virtual ~SSNMPSessionSettings() {}

    uint32_t timeout;  // milliseconds per try
    uint32_t retries;
};

// The community is a credential: wiped when the settings go.
class SSNMPv1SessionSettings : public SSNMPSessionSettings {
public:
    SSNMPv1SessionSettings() {}
    SSNMPv1SessionSettings(const SSNMPv1SessionSettings& other) = default;
    SSNMPv1SessionSettings& operator=(const SSNMPv1SessionSettings& other) = default;
    ~SSNMPv1SessionSettings() override;

    TKFString<char> community;
};

class SSNMPv2cSessionSettings : public SSNMPSessionSettings {
public:
    SSNMPv2cSessionSettings() {}
    SSNMPv2cSessionSettings(const SSNMPv2cSessionSettings& other) = default;
    SSNMPv2cSessionSettings& operator=(const SSNMPv2cSessionSettings& other) = default;
    ~SSNMPv2cSessionSettings() override;

    TKFString<char> community;
};

class SSNMPv3USMSessionSettings : public SSNMPSessionSettings {
public:
    SSNMPv3USMSessionSettings() : engineBoots(0), engineTime(0) {}

    uint32_t engineBoots;
    uint32_t engineTime;
    TKFString<char> securityEngineId;
    TKFString<char> contextEngineId;
    TKFString<char> contextName;
    SSNMPv3USMCredentials credentials;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
