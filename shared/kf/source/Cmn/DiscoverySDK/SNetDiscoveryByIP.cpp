// The single-host query: one session to one host, no probe.
#include "Cmn/Base/SLogger.h"
#include "Cmn/DiscoverySDK/Inner/DiscoveryLog.h"
#include "Cmn/DiscoverySDK/Inner/SNetSearchSupport.h"
#include "Cmn/DiscoverySDK/SNetDiscovery.h"
#include "Cmn/NetSDK/SResolver.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"

namespace KestrinFramework {
namespace DiscoverySDK {

using SNMPSDK2::SSNMPPDU;
using SNMPSDK2::SSNMPRes;

namespace {

// Takes the first device it is given: copies it to the caller's record and returns true, the sign
// that the search has what it wanted. The target is borrowed and must outlive the functor.
class AssigningNetSearchFunctor : public ISNetSearchFunctor, public SNoncopyable {
public:
    explicit AssigningNetSearchFunctor(Common::Net::SNetDeviceInfo* target) : m_target(target) {}
    bool operator()(const Common::Net::SNetDeviceInfo& device) override {
        *m_target = device;
        return true;
    }

private:
    Common::Net::SNetDeviceInfo* m_target;
};

}  // namespace

template <class T>
bool SNetDiscovery::findDeviceByIPInternal(const char* host, Common::Net::SNetDeviceInfo& device,
                                           unsigned int fillMask) {
    const NetSDK::SResolver resolver(NetSDK::SNet::ANY_PROTOCOL);
    NetSDK::SHostEntry entry;
    // A null host becomes an empty text, which is refused below without asking the resolver.
    const TKFString<char> hostText(host != nullptr ? host : "");
    if (hostText.isEmpty() || resolver.resolveHostSingle(hostText, entry) != NetSDK::SNetRes::SUCCESS) {
        Logger::SLogger::GetInstance("KF_SNMP_SDK")
            .formattedLog(0, __FILE__, __func__, __LINE__,
                          "SNetDiscovery::findDeviceByIP: can't convert '%ts' to IP address",
                          hostText.c_str());
        return false;
    }
    const NetSDK::SIPAddress address = entry.endpoint.address();
    const TKFString<char> addressText = address.toString(true);

    T settings;
    if (!fillSettings(settings, asyncRequestTimeout)) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot fill settings");
        return false;
    }
    SNMPSDK2::SSNMPSession session;
    const SSNMPRes::E opened = Inner::openSession(session, settings, NetSDK::SEndpoint(address, remotePort));
    if (opened != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDeviceByIP: cannot open session to %ts: %ts",
                            addressText.c_str(), SSNMPRes::ToString(opened));
        return false;
    }

    // The addresses go into the caller's record before the callback is built from it, so they are
    // part of the base the answers are added to. They stay there even if the query then fails.
    device.ipAddress = addressText;
    if (address.family() == NetSDK::SNet::IPv6 && address.isLinkLocal()) device.secondIpAddress = addressText;

    bool stopped = false;
    AssigningNetSearchFunctor assign(&device);
    // Declared after the session and so destroyed before it; this is why the exits after a send
    // close the session explicitly while the callback still exists.
    Inner::SessionCallback callback(&assign, &stopped, whatDiscover, fillMask, device, true);
    std::vector<SSNMPPDU> requests;
    callback.filler().startRequests(requests);
    for (const SSNMPPDU& request : requests) {
        const SSNMPRes::E sent = session.sendAsync(request, callback);
        // One request that cannot be sent fails the whole query, since success means that every
        // query was answered. The broadcast and range searches cancel just that request and go on.
        if (sent != SSNMPRes::SUCCESS) {
            KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDeviceByIP: cannot send PDU to %ts: %ts",
                                addressText.c_str(), SSNMPRes::ToString(sent));
            session.close();
            return false;
        }
    }
    // With nothing asked, no answer could show that the host is a printer, so the result is false.
    // The searches can report such a host because it has already answered their probe.
    if (callback.filler().isFinished()) return false;

    SNMPSDK2::SSNMPReactor reactor;
    reactor.addSession(session);
    const Inner::SearchPacer pacer(cancelCallback, cancelInterval, wholeDiscoveryTimeout);
    // Polls first and asks the pacer second, so at least one poll takes place. The loop ends when
    // the reactor has nothing left to do or the pacer refuses to go on.
    while (reactor.run(pacer.nextWait()) != 0 && pacer.mayGoOn()) {
    }
    // Taken off the reactor before it is closed, so the reactor does not hold a closed session.
    reactor.removeSession(session);
    session.close();
    // Still false when the loop ended by cancellation or time-out before a device was accepted.
    return stopped;
}

// The template body is in this file while findDeviceByIP calls it from another, so each settings
// type used there needs an instantiation here or the program will not link.
template bool SNetDiscovery::findDeviceByIPInternal<SNMPSDK2::SSNMPv1SessionSettings>(
    const char*, Common::Net::SNetDeviceInfo&, unsigned int);
template bool SNetDiscovery::findDeviceByIPInternal<SNMPSDK2::SSNMPv2cSessionSettings>(
    const char*, Common::Net::SNetDeviceInfo&, unsigned int);
template bool SNetDiscovery::findDeviceByIPInternal<SNMPSDK2::SSNMPv3USMSessionSettings>(
    const char*, Common::Net::SNetDeviceInfo&, unsigned int);
template bool SNetDiscovery::findDeviceByIPInternal<SSharedPtr<SNMPSDK2::SSNMPConfigStorage>>(
    const char*, Common::Net::SNetDeviceInfo&, unsigned int);

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
