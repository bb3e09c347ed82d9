#pragma once

#include <cstdint>
#include <vector>

#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/DiscoverySDK/ISNetSearchFunctor.h"
#include "Cmn/DiscoverySDK/SFillMask.h"
#include "Cmn/DiscoverySDK/SSNMPv3Credentials.h"
#include "Cmn/DiscoverySDK/SWhatDiscover.h"
#include "Cmn/NetSDK/SIPAddressRange.h"
#include "Cmn/SNMPSDK2/SSNMPConfigStorage.h"
#include "Cmn/SNMPSDK2/SSNMPSessionSettings.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
class SSNMPReactor;
class SSNMPDiscoveryByIPRange;
}  // namespace SNMPSDK2

namespace DiscoverySDK {

// Network discovery: the settings of a search (what to discover, SNMP version and credentials, ports,
// time-outs, cancel callback, optional configuration storage) and the searches over them. Every
// search runs wholly in the calling thread and builds and frees all it needs, so one object may run
// any number of searches one after another.
class SNetDiscovery {
public:
    enum Protocol : uint32_t { ProtocolIPv4 = 0, ProtocolIPv6 = 1, ProtocolBoth = 2 };
    enum SNMPVersion : uint32_t { SNMPv1 = 0, SNMPv2c = 1, SNMPv3 = 2 };

    SNetDiscovery();
    SNetDiscovery(unsigned int what, Protocol protocol);
    // SWhatDiscover is a plain mask, so the forms taking one take an unsigned int.
    explicit SNetDiscovery(const SWhatDiscover& what);
    SNetDiscovery(unsigned int what, const char* community);
    explicit SNetDiscovery(const char* community);
    SNetDiscovery(const char* community, Protocol protocol);
    SNetDiscovery(unsigned int what, const char* community, Protocol protocol);
    SNetDiscovery(const SWhatDiscover& what, const SSharedPtr<SNMPSDK2::SSNMPConfigStorage>& storage);
    explicit SNetDiscovery(const SSNMPv3Credentials& credentials);
    SNetDiscovery(unsigned int what, const SSNMPv3Credentials& credentials);
    ~SNetDiscovery();
    SNetDiscovery(const SNetDiscovery&) = delete;
    SNetDiscovery& operator=(const SNetDiscovery&) = delete;

    const TKFString<char>& getCommunity() const { return community; }
    // A null or empty text empties the community.
    void setCommunity(const TKFString<char>& text) { community = text; }
    void setCommunity(const char* text);
    Protocol getProtocol() const { return protocol; }
    void setProtocol(Protocol value) { protocol = value; }
    unsigned short getLocalPort() const { return localPort; }
    void setLocalPort(unsigned short port) { localPort = port; }
    // 0: the SNMP port, 161.
    unsigned short getRemotePort() const { return remotePort; }
    void setRemotePort(unsigned short port) { remotePort = port; }
    // One request with its retries.
    void setAsyncRequestTimeout(unsigned int ms) { asyncRequestTimeout = ms; }
    // Kept for callers; nothing waits synchronously.
    void setSyncRequestTimeout(unsigned int) {}
    // 0: no overall limit.
    void setWholeDiscoveryTimeout(unsigned int ms) { wholeDiscoveryTimeout = ms; }
    SNMPVersion getSNMPVersion() const { return snmpVersion; }
    void setSNMPVersion(SNMPVersion version) { snmpVersion = version; }
    const SSNMPv3Credentials& getSNMPv3Credentials() const { return snmpv3Credentials; }
    // Leaves the SNMP version as it is.
    void setSNMPv3Credentials(const SSNMPv3Credentials& credentials);
    // Asked every intervalMs during a search; false ends it. Borrowed, not owned. Returns the
    // callback set before.
    Common::ISCallback* setCancelCallback(Common::ISCallback* callback, unsigned int intervalMs);

    // Broadcast search (IPv4 limited broadcast and/or IPv6 all-nodes multicast, by the protocol).
    // Every device found is appended; the vector is never cleared.
    void getDevices(std::vector<Common::Net::SNetDeviceInfo>& devices, bool, unsigned int fillMask);
    // The first device whose texts equal every non-empty text of `device` (the system name aside);
    // device then holds it.
    bool findDevice(Common::Net::SNetDeviceInfo& device, unsigned int fillMask);
    // True when the functor returned true for a device.
    bool findDevice(ISNetSearchFunctor& functor, unsigned int fillMask);
    void forEachDevice(ISNetForEachFunctor& functor, bool, unsigned int fillMask);

    // The same over every address of an inclusive range.
    void getDevicesByIPRange(std::vector<Common::Net::SNetDeviceInfo>& devices,
                             const NetSDK::SIPAddressRange& range, bool, unsigned int fillMask);
    bool findDeviceByIPRange(Common::Net::SNetDeviceInfo& device, const NetSDK::SIPAddressRange& range,
                             unsigned int fillMask);
    bool findDeviceByIPRange(ISNetSearchFunctor& functor, const NetSDK::SIPAddressRange& range,
                             unsigned int fillMask);
    void forEachDeviceByIPRange(ISNetForEachFunctor& functor, const NetSDK::SIPAddressRange& range, bool,
                                unsigned int fillMask);

    // One host by name or address text: true when it answered as a printer, every query succeeded
    // and it conforms; device then holds its record (the fields it had and the query leaves alone
    // are kept).
    bool findDeviceByIP(const char* host, Common::Net::SNetDeviceInfo& device, unsigned int fillMask);

    // Per-try settings for a request time-out: a third of it (at least 1 ms) and two retries.
    template <class T>
    bool fillSettings(T& settings, unsigned int requestTimeout) const;

private:
    // operation: 0 getDevices, 1 findDevice, 2 forEachDevice (for the refusal's text).
    bool broadcastSearch(ISNetSearchFunctor& functor, unsigned int fillMask, int operation);
    bool rangeSearch(const NetSDK::SIPAddressRange& range, ISNetSearchFunctor& functor,
                     unsigned int fillMask);
    template <class T>
    bool findDevicesInternal(ISNetSearchFunctor& functor, unsigned int fillMask, unsigned int requestTimeout);
    template <class T>
    bool findDevicesByRangeInternal(const NetSDK::SIPAddressRange& range, ISNetSearchFunctor& functor,
                                    unsigned int fillMask, unsigned int requestTimeout);
    // Polls the reactor until the search ends; sweep is null for a broadcast search.
    template <class Functor>
    void runSearchLoop(SNMPSDK2::SSNMPReactor& reactor, Functor& discoveryFunctor,
                       SNMPSDK2::SSNMPDiscoveryByIPRange* sweep);
    template <class T>
    bool findDeviceByIPInternal(const char* host, Common::Net::SNetDeviceInfo& device, unsigned int fillMask);

    SWhatDiscover whatDiscover;
    TKFString<char> community;
    Protocol protocol;
    unsigned short localPort;
    unsigned short remotePort;
    unsigned int asyncRequestTimeout;
    unsigned int wholeDiscoveryTimeout;
    SNMPVersion snmpVersion;
    Common::ISCallback* cancelCallback;
    unsigned int cancelInterval;
    SSNMPv3Credentials snmpv3Credentials;
    SSharedPtr<SNMPSDK2::SSNMPConfigStorage> configStorage;
};

template <>
bool SNetDiscovery::fillSettings(SNMPSDK2::SSNMPv1SessionSettings& settings,
                                 unsigned int requestTimeout) const;
template <>
bool SNetDiscovery::fillSettings(SNMPSDK2::SSNMPv2cSessionSettings& settings,
                                 unsigned int requestTimeout) const;
template <>
bool SNetDiscovery::fillSettings(SNMPSDK2::SSNMPv3USMSessionSettings& settings,
                                 unsigned int requestTimeout) const;
// The store's sessions take their own time-out and retries.
template <>
bool SNetDiscovery::fillSettings(SSharedPtr<SNMPSDK2::SSNMPConfigStorage>& settings,
                                 unsigned int requestTimeout) const;

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
