/*
 * Holds what a search needs to know and turns it into session settings for the SNMP library. The
 * constructors start from one set of defaults and override parts of it, and the setters change it
 * later. fillSettings has a specialization for each settings type; findDeviceByIP picks the type,
 * by the storage if there is one and else by the SNMP version, and hands over to the single-host
 * query. Members are read when a query runs, so a setter counts from the next query on.
 */
#include "Cmn/DiscoverySDK/SNetDiscovery.h"

#include "Cmn/DiscoverySDK/Inner/DiscoveryLog.h"
#include "Cmn/SNMPSDK2/SSNMPDefaults.h"

namespace KestrinFramework {
namespace DiscoverySDK {

namespace {

const unsigned int kDefaultRequestTimeoutMs = 500;

// Three tries share the request time-out; a try of 0 ms would send them back to back.
unsigned int TryTimeout(unsigned int requestTimeout) {
    // 500 ms gives tries of 166 ms, 498 ms for all three; 2 ms would give 0 and is raised to 1.
    const unsigned int third = requestTimeout / 3;
    return third > 0 ? third : 1;
}

// The try time-out and retries every kind of session settings shares.
void FillTries(SNMPSDK2::SSNMPSessionSettings& settings, unsigned int requestTimeout) {
    settings.timeout = TryTimeout(requestTimeout);
    // Two retries after the first try make the three tries TryTimeout divides by; change both
    // together.
    settings.retries = 2;
}

template <class CommunitySettings>
void FillCommunitySettings(CommunitySettings& settings, unsigned int requestTimeout,
                           const TKFString<char>& community) {
    FillTries(settings, requestTimeout);
    settings.community = community;
}

TKFString<char> Text(const char* text) {
    // A null pointer becomes an empty text here, so callers of the constructors and of
    // setCommunity may pass null.
    return text != nullptr ? TKFString<char>(text) : TKFString<char>();
}

}  // namespace

// The other constructors delegate to this one and then set what they were given, so a new member
// needs its default only here.
SNetDiscovery::SNetDiscovery()
    : whatDiscover(DiscoverAll),
      community(SNMPSDK2::kDefaultCommunity),
      protocol(ProtocolBoth),
      localPort(0),
      remotePort(0),
      asyncRequestTimeout(kDefaultRequestTimeoutMs),
      wholeDiscoveryTimeout(0),
      snmpVersion(SNMPv1),
      cancelCallback(nullptr),
      cancelInterval(0) {}

SNetDiscovery::SNetDiscovery(unsigned int what, Protocol p) : SNetDiscovery() {
    whatDiscover = what;
    protocol = p;
}

SNetDiscovery::SNetDiscovery(const SWhatDiscover& what) : SNetDiscovery() {
    whatDiscover = what;
}

SNetDiscovery::SNetDiscovery(unsigned int what, const char* text) : SNetDiscovery() {
    whatDiscover = what;
    // A null text replaces the default community with an empty one; it does not keep the default.
    community = Text(text);
}

SNetDiscovery::SNetDiscovery(const char* text) : SNetDiscovery() {
    community = Text(text);
}

SNetDiscovery::SNetDiscovery(const char* text, Protocol p) : SNetDiscovery() {
    community = Text(text);
    protocol = p;
}

SNetDiscovery::SNetDiscovery(unsigned int what, const char* text, Protocol p) : SNetDiscovery() {
    whatDiscover = what;
    community = Text(text);
    protocol = p;
}

SNetDiscovery::SNetDiscovery(const SWhatDiscover& what,
                             const SSharedPtr<SNMPSDK2::SSNMPConfigStorage>& storage)
    : SNetDiscovery() {
    whatDiscover = what;
    // Once set, the storage takes precedence over snmpVersion, community and the SNMPv3
    // credentials when the settings type is chosen.
    configStorage = storage;
}

SNetDiscovery::SNetDiscovery(const SSNMPv3Credentials& credentials) : SNetDiscovery() {
    snmpv3Credentials = credentials;
    // The version is switched along with the credentials here, which setSNMPv3Credentials does not
    // do.
    snmpVersion = SNMPv3;
}

SNetDiscovery::SNetDiscovery(unsigned int what, const SSNMPv3Credentials& credentials) : SNetDiscovery() {
    whatDiscover = what;
    snmpv3Credentials = credentials;
    snmpVersion = SNMPv3;
}

SNetDiscovery::~SNetDiscovery() {}

void SNetDiscovery::setCommunity(const char* text) {
    community = Text(text);
}

void SNetDiscovery::setSNMPv3Credentials(const SSNMPv3Credentials& credentials) {
    snmpv3Credentials = credentials;
}

Common::ISCallback* SNetDiscovery::setCancelCallback(Common::ISCallback* callback, unsigned int intervalMs) {
    // The old callback is returned so that a caller can put it back afterwards; its interval is
    // not returned and must be known to the caller.
    Common::ISCallback* previous = cancelCallback;
    cancelCallback = callback;
    cancelInterval = intervalMs;
    return previous;
}

template <>
bool SNetDiscovery::fillSettings(SNMPSDK2::SSNMPv1SessionSettings& settings,
                                 unsigned int requestTimeout) const {
    FillCommunitySettings(settings, requestTimeout, community);
    return true;
}

template <>
bool SNetDiscovery::fillSettings(SNMPSDK2::SSNMPv2cSessionSettings& settings,
                                 unsigned int requestTimeout) const {
    FillCommunitySettings(settings, requestTimeout, community);
    return true;
}

template <>
bool SNetDiscovery::fillSettings(SNMPSDK2::SSNMPv3USMSessionSettings& settings,
                                 unsigned int requestTimeout) const {
    using SNMPSDK2::SSNMPv3USM;
    FillTries(settings, requestTimeout);
    // Boots, time and engine IDs belong to one particular SNMPv3 agent, so the settings start
    // without them and fit whichever host is queried.
    settings.engineBoots = 0;
    settings.engineTime = 0;
    settings.securityEngineId.clear();
    settings.contextEngineId.clear();
    settings.contextName.clear();

    // MD5 stands unless SHA1 is asked for; another value is logged and does not fail the call.
    SSNMPv3USM::AuthProtocol auth = SSNMPv3USM::MD5;
    if (snmpv3Credentials.authProtocol == SSNMPv3Credentials::SHA1)
        auth = SSNMPv3USM::SHA1;
    else if (snmpv3Credentials.authProtocol != SSNMPv3Credentials::MD5)
        KF_NETDISCOVERY_LOG(0, "[ERROR] SNetDiscovery::fillSettings: Wrong Authentication protocol");
    SSNMPv3USM::PrivProtocol priv = SSNMPv3USM::DES;
    if (snmpv3Credentials.privProtocol != SSNMPv3Credentials::DES) {
        // Whatever is not DES ends up as AES, and a value that is neither is logged as well.
        priv = SSNMPv3USM::AES;
        if (snmpv3Credentials.privProtocol != SSNMPv3Credentials::AES)
            KF_NETDISCOVERY_LOG(0, "[ERROR] SNetDiscovery::fillSettings: Wrong Private protocol");
    }

    SNMPSDK2::SSNMPv3USMCredentials credentials;
    credentials.securityName = snmpv3Credentials.userName;
    // The level decides which secrets are copied: none without authentication, the authentication
    // passphrase for AuthNoPriv, both for AuthPriv. An unknown level is the one case that makes
    // this method return false.
    switch (snmpv3Credentials.securityLevel) {
        case SSNMPv3Credentials::NoAuthNoPriv:
            credentials.securityLevel = SSNMPv3USM::NoAuthNoPriv;
            break;
        case SSNMPv3Credentials::AuthNoPriv:
            credentials.securityLevel = SSNMPv3USM::AuthNoPriv;
            credentials.authProtocol = auth;
            credentials.authKeyType = SSNMPv3USM::Passphrase;
            credentials.privKeyType = SSNMPv3USM::Passphrase;
            credentials.authPassphrase = snmpv3Credentials.authPassphrase;
            break;
        case SSNMPv3Credentials::AuthPriv:
            credentials.securityLevel = SSNMPv3USM::AuthPriv;
            credentials.authProtocol = auth;
            credentials.privProtocol = priv;
            credentials.authKeyType = SSNMPv3USM::Passphrase;
            credentials.privKeyType = SSNMPv3USM::Passphrase;
            credentials.authPassphrase = snmpv3Credentials.authPassphrase;
            credentials.privPassphrase = snmpv3Credentials.privPassphrase;
            break;
        default:
            KF_NETDISCOVERY_LOG(0,
                                "[ERROR] SNetDiscovery::fillSettings: Wrong state of "
                                "DiscoverySDK::SSNMPv3Credentials object");
            return false;
    }
    // Assigned after the switch, so a refused level leaves settings.credentials as they were.
    settings.credentials = credentials;
    return true;
}

template <>
bool SNetDiscovery::fillSettings(SSharedPtr<SNMPSDK2::SSNMPConfigStorage>& settings, unsigned int) const {
    // The request time-out is ignored. The result is true even for an empty storage pointer, so
    // callers test configStorage before they choose this type.
    settings = configStorage;
    return true;
}

bool SNetDiscovery::findDeviceByIP(const char* host, Common::Net::SNetDeviceInfo& device,
                                   unsigned int fillMask) {
    // The storage is asked first, so snmpVersion does not matter while one is set.
    if (configStorage.get() != nullptr)
        return findDeviceByIPInternal<SSharedPtr<SNMPSDK2::SSNMPConfigStorage>>(host, device, fillMask);
    switch (snmpVersion) {
        case SNMPv1:
            return findDeviceByIPInternal<SNMPSDK2::SSNMPv1SessionSettings>(host, device, fillMask);
        case SNMPv2c:
            return findDeviceByIPInternal<SNMPSDK2::SSNMPv2cSessionSettings>(host, device, fillMask);
        case SNMPv3:
            return findDeviceByIPInternal<SNMPSDK2::SSNMPv3USMSessionSettings>(host, device, fillMask);
    }
    // Reached when snmpVersion holds a value outside the enumeration.
    return false;
}

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
