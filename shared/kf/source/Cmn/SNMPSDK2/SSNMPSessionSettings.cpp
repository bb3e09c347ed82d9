/*
 * Gives the session settings their defaults, copying and clean-up, with the aim that passphrases,
 * keys and communities do not linger in released memory. Destructors and the credentials'
 * assignment go through the same wiping helpers.
 */
#include "Cmn/SNMPSDK2/SSNMPSessionSettings.h"

#include "Cmn/SNMPSDK2/Inner/SecretWipe.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

SSNMPv3USMCredentials::SSNMPv3USMCredentials()
    : securityLevel(SSNMPv3USM::NoAuthNoPriv),
      authProtocol(SSNMPv3USM::MD5),
      privProtocol(SSNMPv3USM::DES),
      authKeyType(SSNMPv3USM::Passphrase),
      privKeyType(SSNMPv3USM::Passphrase) {}

SSNMPv3USMCredentials::SSNMPv3USMCredentials(const SSNMPv3USMCredentials& other) = default;

SSNMPv3USMCredentials& SSNMPv3USMCredentials::operator=(const SSNMPv3USMCredentials& other) {
    // Without this test, self-assignment would wipe the very secrets about to be copied.
    if (this == &other) return *this;
    // The old secrets go before the buffers are reused or freed.
    wipe();
    // Members are copied by hand, so a field added to the class must be added here too, and to
    // wipe() if it is secret.
    securityName = other.securityName;
    securityLevel = other.securityLevel;
    authProtocol = other.authProtocol;
    privProtocol = other.privProtocol;
    authKeyType = other.authKeyType;
    privKeyType = other.privKeyType;
    authPassphrase = other.authPassphrase;
    privPassphrase = other.privPassphrase;
    authKey = other.authKey;
    privKey = other.privKey;
    return *this;
}

SSNMPv3USMCredentials::~SSNMPv3USMCredentials() {
    wipe();
}

void SSNMPv3USMCredentials::wipe() {
    Inner::WipeText(authPassphrase);
    Inner::WipeText(privPassphrase);
    Inner::WipeVector(authKey);
    Inner::WipeVector(privKey);
}

SSNMPv1SessionSettings::~SSNMPv1SessionSettings() {
    Inner::WipeText(community);
}

SSNMPv2cSessionSettings::~SSNMPv2cSessionSettings() {
    Inner::WipeText(community);
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
