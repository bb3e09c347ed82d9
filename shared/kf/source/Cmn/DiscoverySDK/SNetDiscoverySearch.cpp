// The broadcast and range searches: the printer probe, one host query per printer that answers,
// and the polling loop that drives both on a reactor of the search's own.
#include <list>
#include <utility>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/DiscoverySDK/Inner/DiscoveryLog.h"
#include "Cmn/DiscoverySDK/Inner/SNetSearchSupport.h"
#include "Cmn/DiscoverySDK/SNetDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPDiscoveryByIPRange.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"

namespace KestrinFramework {
namespace DiscoverySDK {

using SNMPSDK2::SSNMPHost;
using SNMPSDK2::SSNMPPDU;
using SNMPSDK2::SSNMPRes;
using SNMPSDK2::SSNMPSession;

namespace {

// Host queries that run at once beyond the discovery's own sessions.
const unsigned int kMaxHostSessions = 10;

// hrPrinterStatus, the printer column of the Host Resources MIB: every printer answers it.
const unsigned int kProbeIds[] = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 1};
// The count must match the length of kProbeIds.
const SNMPSDK2::SSNMPOid g_probe_oid(kProbeIds, 11);

// GetNext from the column itself returns the first row below it, so the probe need not know a
// printer's index. The value is null because a request carries no data.
SSNMPPDU ProbePDU() {
    SSNMPPDU probe(SSNMPPDU::TypeGetNext);
    probe.addOid(g_probe_oid, SNMPSDK2::SSNMPValue::CreateNull());
    return probe;
}

bool AnswersLikeAPrinter(const SSNMPPDU& response) {
    // An SNMPv1 agent with nothing after the column answers with an error status and is dropped
    // here.
    if (response.getErrorStatus() != SSNMPPDU::NoError) return false;
    const SNMPSDK2::SSNMPVarBindList& bindings = response.getVarBindList();
    if (bindings.size() == 0) return false;
    const auto first = bindings.begin();
    // An agent without the column answers GetNext with the next object it has, so the name must
    // still lie below the probe: 1.3.6.1.2.1.25.3.5.1.1.1 passes, 1.3.6.1.2.1.25.3.5.1.2.1 does
    // not. The exception test is needed as well, because an SNMPv2c or v3 agent at the end of its
    // MIB returns the requested name itself, which would pass the first test.
    return first->first.startsWith(g_probe_oid) && !first->second.isException();
}

TKFString<char> AddressText(const NetSDK::SIPAddress& address) {
    // An address that is not known becomes an empty text, the form the matching functor tests for.
    return address.isUnspecified() ? TKFString<char>() : address.toString(true);
}

// Appends each device to the caller's vector and returns false, so the search runs on to its
// natural end. The vector is borrowed.
class CollectingNetSearchFunctor : public ISNetSearchFunctor, public SNoncopyable {
public:
    explicit CollectingNetSearchFunctor(std::vector<Common::Net::SNetDeviceInfo>* devices)
        : m_devices(devices) {}
    bool operator()(const Common::Net::SNetDeviceInfo& device) override {
        m_devices->push_back(device);
        return false;
    }

private:
    std::vector<Common::Net::SNetDeviceInfo>* m_devices;
};

bool SameText(const TKFString<char>& wanted, const TKFString<char>& actual) {
    // An empty wanted text places no condition on the device.
    return wanted.isEmpty() || actual.compare(0, wanted.c_str(), ECaseSensitivity::SENSITIVE) == 0;
}

// Every text the template has must be the device's, byte for byte; the address by the global
// address when the template has one, else by the link-local one.
class MatchingNetSearchFunctor : public ISNetSearchFunctor, public SNoncopyable {
public:
    // The target is both template and result. It is read during the comparisons and overwritten
    // only after all of them have passed, so a search without a match leaves the caller's record
    // as it was.
    explicit MatchingNetSearchFunctor(Common::Net::SNetDeviceInfo* target) : m_target(target) {}
    bool operator()(const Common::Net::SNetDeviceInfo& device) override {
        const Common::Net::SNetDeviceInfo& t = *m_target;
        // The second address is compared only when the template has no first one; if both are
        // empty, any address fits.
        const bool address = !t.ipAddress.isEmpty() ? SameText(t.ipAddress, device.ipAddress)
                                                    : SameText(t.secondIpAddress, device.secondIpAddress);
        if (!address || !SameText(t.localIpAddress, device.localIpAddress) ||
            !SameText(t.spareText, device.spareText) || !SameText(t.modelName, device.modelName) ||
            !SameText(t.vendorName, device.vendorName) || !SameText(t.serialNumber, device.serialNumber) ||
            !SameText(t.systemDescription, device.systemDescription) ||
            !SameText(t.deviceId, device.deviceId) || !SameText(t.location, device.location) ||
            !SameText(t.macAddress, device.macAddress) ||
            !SameText(t.extendedDeviceId, device.extendedDeviceId))
            return false;
        *m_target = device;
        // True asks the search to stop, which matters here because the template has just been
        // replaced by the found device.
        return true;
    }

private:
    Common::Net::SNetDeviceInfo* m_target;
};

// Adapts a visitor without a result to the search interface: returning false each time lets the
// search go on to further devices.
class DelegatingNetSearchFunctor : public ISNetSearchFunctor, public SNoncopyable {
public:
    explicit DelegatingNetSearchFunctor(ISNetForEachFunctor* functor) : m_functor(functor) {}
    bool operator()(const Common::Net::SNetDeviceInfo& device) override {
        (*m_functor)(device);
        return false;
    }

private:
    ISNetForEachFunctor* m_functor;
};

// Takes the responders of a probe, keeps those that answered like printers and runs one host query
// for each, at most kMaxHostSessions at a time; the others wait in order.
template <class Discovery, class Settings>
class DiscoveryFunctor : public Discovery::SFunctor, public SNoncopyable {
public:
    // Settings are copied, while the reactor and the functor are held by reference and must
    // outlive this object. baseSessions starts at 0 and can be set by the search afterwards.
    DiscoveryFunctor(const SWhatDiscover& what, unsigned int fillMask, const Settings& settings,
                     SNMPSDK2::SSNMPReactor& reactor, ISNetSearchFunctor& functor, unsigned short remotePort)
        : baseSessions(0),
          m_what_discover(what),
          m_fill_mask(fillMask),
          m_settings(settings),
          m_reactor(reactor),
          m_functor(functor),
          m_remote_port(remotePort),
          stopped(false) {}
    ~DiscoveryFunctor() override {
        // The sessions are freed together with the list, so those still running, as after a
        // cancellation or time-out, are taken off the reactor first.
        for (HostSession& entry : m_host_sessions) m_reactor.removeSession(*entry.first);
    }

    // Called for each responder to the probe. Returns true when no further responder is of use,
    // because the search has stopped or the reactor is full, and false otherwise, also for a
    // device that is not a printer.
    bool operator()(const SSNMPHost& host, const SSNMPPDU& response) override {
        // If the discovery's own sessions already fill the reactor, there is no room for even one
        // host query.
        if (baseSessions >= SNMPSDK2::SSNMPReactor::GetMaxNumSessions()) {
            KF_NETDISCOVERY_LOG(3, "DiscoverySDK DiscoveryFunctor: Too many sessions on the reactor !!!");
            return true;
        }
        if (stopped) return true;
        if (!AnswersLikeAPrinter(response)) {
            KF_NETDISCOVERY_LOG(3, "DiscoverySDK DiscoveryFunctor: not a printer");
            return false;
        }
        // With ten host queries running, the next printer is queued, and processPendingHosts
        // starts it once a slot is free.
        if (runningHosts() < kMaxHostSessions) return processHost(host);
        m_pending_hosts.push_back(host);
        return false;
    }

    // Opens a session to one printer, sends the queries the fill mask asks for and leaves the
    // answers to the SessionCallback. A host that cannot be opened is dropped and the result is
    // still false, so one bad host does not end the search.
    bool processHost(const SSNMPHost& host) {
        if (stopped) return true;
        Common::Net::SNetDeviceInfo base;
        base.ipAddress = AddressText(host.m_remote_endpoint.address());
        base.secondIpAddress = AddressText(host.m_link_local_endpoint.address());
        base.localIpAddress = AddressText(host.m_local_address);

        // Session and callback go into the list before they are used, because the sends and the
        // reactor refer to these very objects. They must live until the entry is erased.
        m_host_sessions.push_back(
            HostSession(SSharedPtr<SSNMPSession>(new SSNMPSession()),
                        SSharedPtr<Inner::SessionCallback>(new Inner::SessionCallback(
                            &m_functor, &stopped, m_what_discover, m_fill_mask, base, false))));
        HostSession& entry = m_host_sessions.back();
        const NetSDK::SEndpoint remote = Inner::HostQueryEndpoint(host, m_remote_port);
        const SSNMPRes::E opened = Inner::openSession(*entry.first, m_settings, remote);
        if (opened != SSNMPRes::SUCCESS) {
            KF_NETDISCOVERY_LOG(0, "DiscoverySDK DiscoveryFunctor: unable to open session to %ts: %ts",
                                remote.toString().c_str(), SSNMPRes::ToString(opened));
            m_host_sessions.pop_back();
            return false;
        }
        Inner::SNetDeviceInfoFiller& filler = entry.second->filler();
        std::vector<SSNMPPDU> requests;
        filler.startRequests(requests);
        bool failed = false;
        for (const SSNMPPDU& request : requests) {
            const SSNMPRes::E sent = entry.first->sendAsync(request, *entry.second);
            if (sent != SSNMPRes::SUCCESS) {
                KF_NETDISCOVERY_LOG(0, "DiscoverySDK DiscoveryFunctor: unable to send PDU to %ts: %ts",
                                    remote.toString().c_str(), SSNMPRes::ToString(sent));
                // No answer will come for a request that was not sent, so the filler must stop
                // waiting for it or the host would never be finished.
                filler.cancelRequest(request.getRequestId());
                failed = true;
            }
        }
        // Finished already means that nothing was asked or that no request could be sent. A host
        // whose sends failed is dropped without a report; failed tells the two cases apart.
        if (filler.isFinished()) {
            // Frees the session, the callback and its filler, so entry and filler must not be used
            // from here on. The report below uses the local base instead.
            m_host_sessions.pop_back();
            // Nothing was asked: the responder is reported with its addresses only.
            if (!failed && m_functor(base)) stopped = true;
        } else {
            // Only a session with requests under way joins the reactor; from here on it counts in
            // runningHosts.
            m_reactor.addSession(*entry.first);
        }
        return false;
    }

    // Called by the search loop between polls, so a finished session is not freed from inside its
    // own callback. Finished hosts are cleared first, which gives their slots to waiting ones in
    // the same call.
    void processPendingHosts() {
        for (auto it = m_host_sessions.begin(); it != m_host_sessions.end();) {
            if (it->second->isDone()) {
                // Off the reactor before the entry is erased, as erasing may free the session.
                m_reactor.removeSession(*it->first);
                it = m_host_sessions.erase(it);
            } else {
                ++it;
            }
        }
        while (!m_pending_hosts.empty() && runningHosts() < kMaxHostSessions) {
            // The host is passed by reference to the queue's front, so it is popped only after the
            // call. Each turn removes one host even if its session fails to open, and after a stop
            // processHost returns at once, so the queue simply empties.
            processHost(m_pending_hosts.front());
            m_pending_hosts.pop_front();
        }
    }

    bool hasPendingHosts() const { return !m_pending_hosts.empty(); }

    // Sessions on the reactor that belong to the discovery itself and not to host queries. Set it
    // after they are added and before the first poll.
    unsigned int baseSessions;

private:
    typedef std::pair<SSharedPtr<SSNMPSession>, SSharedPtr<Inner::SessionCallback>> HostSession;

    unsigned int runningHosts() const {
        const unsigned int sessions = m_reactor.getNumSessions();
        // The comparison keeps the unsigned subtraction from wrapping: 12 sessions with a base of
        // 2 give 10 hosts, 1 session with a base of 2 gives 0.
        return sessions > baseSessions ? sessions - baseSessions : 0;
    }

    SWhatDiscover m_what_discover;
    unsigned int m_fill_mask;
    Settings m_settings;
    SNMPSDK2::SSNMPReactor& m_reactor;
    ISNetSearchFunctor& m_functor;
    unsigned short m_remote_port;

public:
    // Every SessionCallback gets the address of this flag, so one accepted device is seen by all
    // host queries. The object must therefore stay where it is while they run.
    bool stopped;

private:
    std::list<SSNMPHost> m_pending_hosts;
    // A list, so that adding or erasing one host leaves references to the other entries valid.
    std::list<HostSession> m_host_sessions;
};

SNMPSDK2::SSNMPDiscovery::Protocol DiscoveryProtocol(SNetDiscovery::Protocol protocol) {
    // Indexed by the value of SNetDiscovery::Protocol, so the order must follow that enumeration:
    // 0 IPv4, 1 IPv6, 2 both. A value outside it searches both.
    static const SNMPSDK2::SSNMPDiscovery::Protocol kMap[] = {SNMPSDK2::SSNMPDiscovery::ProtocolIPv4,
                                                              SNMPSDK2::SSNMPDiscovery::ProtocolIPv6,
                                                              SNMPSDK2::SSNMPDiscovery::ProtocolBoth};
    return protocol < 3 ? kMap[protocol] : SNMPSDK2::SSNMPDiscovery::ProtocolBoth;
}

}  // namespace

template <class T>
bool SNetDiscovery::findDevicesInternal(ISNetSearchFunctor& functor, unsigned int fillMask,
                                        unsigned int requestTimeout) {
    // Declared before the discovery functor so that it is destroyed after it; the functor's
    // destructor still removes sessions from this reactor.
    SNMPSDK2::SSNMPReactor reactor;
    T settings;
    if (!fillSettings(settings, requestTimeout)) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot fill settings");
        return false;
    }
    DiscoveryFunctor<SNMPSDK2::SSNMPDiscovery, T> discoveryFunctor(whatDiscover, fillMask, settings, reactor,
                                                                   functor, remotePort);
    SNMPSDK2::SSNMPDiscovery discovery;
    const SSNMPRes::E protocolSet = discovery.setProtocol(DiscoveryProtocol(protocol));
    // The port is set only if the protocol was accepted; otherwise the protocol's error is carried
    // on, and the one test below covers both.
    const SSNMPRes::E portSet =
        protocolSet == SSNMPRes::SUCCESS ? discovery.setLocalPort(localPort) : protocolSet;
    if (protocolSet != SSNMPRes::SUCCESS || portSet != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(
            0, "SNetDiscovery::findDevicesInternal: cannot set discovery protocol: %ts; or port : %d",
            SSNMPRes::ToString(protocolSet), static_cast<int>(localPort));
        return false;
    }
    if (discovery.setRemotePort(remotePort) != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot set remote port: %d",
                            static_cast<int>(remotePort));
        return false;
    }
    const SSNMPRes::E opened = discovery.open(settings, SNMPSDK2::SSNMPDiscovery::FromAllInterfaces);
    if (opened != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot start discovery: %ts",
                            SSNMPRes::ToString(opened));
        return false;
    }
    const SSNMPPDU probe = ProbePDU();
    const SSNMPRes::E sent = discovery.sendAsync(probe, discoveryFunctor);
    if (sent != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot send PDU: %ts",
                            SSNMPRes::ToString(sent));
        return false;
    }
    discovery.addToReactor(reactor);
    // Counted after the discovery has joined the reactor and before any host query starts. If the
    // discovery adds 2 sessions, the base is 2 and ten host queries may bring the total to 12;
    // counted earlier, those 2 would use up host slots.
    discoveryFunctor.baseSessions = reactor.getNumSessions();
    runSearchLoop(reactor, discoveryFunctor, static_cast<SNMPSDK2::SSNMPDiscoveryByIPRange*>(nullptr));
    // True only if a functor accepted a device; a search that ran to its end, was cancelled or
    // timed out gives false.
    const bool stopped = discoveryFunctor.stopped;
    // Closed while the functor given to sendAsync still exists. On the early returns the order of
    // declaration does the same, as the discovery is destroyed before the functor.
    discovery.close();
    return stopped;
}

template <class T>
bool SNetDiscovery::findDevicesByRangeInternal(const NetSDK::SIPAddressRange& range,
                                               ISNetSearchFunctor& functor, unsigned int fillMask,
                                               unsigned int requestTimeout) {
    SNMPSDK2::SSNMPReactor reactor;
    T settings;
    if (!fillSettings(settings, requestTimeout)) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot fill settings");
        return false;
    }
    DiscoveryFunctor<SNMPSDK2::SSNMPDiscoveryByIPRange, T> discoveryFunctor(whatDiscover, fillMask, settings,
                                                                            reactor, functor, remotePort);
    SNMPSDK2::SSNMPDiscoveryByIPRange discovery;
    // Port 0 means the default, so the setter is skipped and the discovery keeps its own.
    if (remotePort != 0 && discovery.setRemotePort(remotePort) != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot set remote port");
        return false;
    }
    const SSNMPPDU probe = ProbePDU();
    // The probe and the functor are handed over at opening, so there is no separate send as in the
    // broadcast search. The addresses are worked through later, as the loop calls
    // pollNextIPAddresses.
    const SSNMPRes::E opened = discovery.open(settings, range, probe, discoveryFunctor);
    if (opened != SSNMPRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(0, "SNetDiscovery::findDevicesInternal: cannot start discovery: %ts",
                            SSNMPRes::ToString(opened));
        return false;
    }
    runSearchLoop(reactor, discoveryFunctor, &discovery);
    const bool stopped = discoveryFunctor.stopped;
    discovery.close();
    return stopped;
}

// Drives both kinds of search in the calling thread. Each turn polls the reactor, checks whether
// work is left, asks the pacer, starts waiting hosts and, for a range, lets the sweep move on to
// further addresses.
template <class Functor>
void SNetDiscovery::runSearchLoop(SNMPSDK2::SSNMPReactor& reactor, Functor& discoveryFunctor,
                                  SNMPSDK2::SSNMPDiscoveryByIPRange* sweep) {
    const Inner::SearchPacer pacer(cancelCallback, cancelInterval, wholeDiscoveryTimeout);
    for (;;) {
        const bool busy = reactor.run(pacer.nextWait()) != 0;
        // An idle reactor alone does not end the search. In a range search nothing is on the
        // reactor at the first poll, and the addresses not yet processed keep the loop going until
        // the sweep has added to it; hosts waiting for a slot do the same.
        if (!busy) {
            // A stop is looked at only when the reactor is idle; until then the loop goes on
            // polling and clearing finished hosts.
            if (discoveryFunctor.stopped) break;
            if (!discoveryFunctor.hasPendingHosts() && (sweep == nullptr || !sweep->hasUnprocessedHosts()))
                break;
        }
        // Asked in every turn that gets this far, busy or idle, so cancellation and the overall
        // time limit also end a search that still has work.
        if (!pacer.mayGoOn()) break;
        // Comes after the poll, which may have finished some hosts, and before the sweep, so
        // printers already found get free slots ahead of new addresses.
        discoveryFunctor.processPendingHosts();
        // A sweep that fails ends the loop, but devices already passed to the functor stay
        // reported.
        if (sweep != nullptr && sweep->pollNextIPAddresses(reactor, cancelCallback) != SSNMPRes::SUCCESS)
            break;
    }
}

namespace {

// Indexed by the operation number of broadcastSearch: 0 getDevices, 1 findDevice, 2 forEachDevice.
// Keep both in the same order.
const char* const kNoBroadcastV3[] = {
    "[ERROR] SNetDiscovery::getDevices: SNMPv3 does not support broadcast discovery",
    "[ERROR] SNetDiscovery::findDevice: SNMPv3 does not support broadcast discovery",
    "[ERROR] SNetDiscovery::forEachDevice: SNMPv3 does not support broadcast discovery",
};

}  // namespace

bool SNetDiscovery::broadcastSearch(ISNetSearchFunctor& functor, unsigned int fillMask, int operation) {
    if (configStorage.get() != nullptr) {
        // The storage reports the protocol's own number, 3, while the enumerator SNMPv3 has the
        // value 2; the two must not be mixed.
        if (configStorage->getVersion() == 3) {
            KF_NETDISCOVERY_LOG(0, "%ts", kNoBroadcastV3[operation]);
            return false;
        }
        return findDevicesInternal<SSharedPtr<SNMPSDK2::SSNMPConfigStorage>>(functor, fillMask,
                                                                             asyncRequestTimeout);
    }
    switch (snmpVersion) {
        case SNMPv1:
            return findDevicesInternal<SNMPSDK2::SSNMPv1SessionSettings>(functor, fillMask,
                                                                         asyncRequestTimeout);
        case SNMPv2c:
            return findDevicesInternal<SNMPSDK2::SSNMPv2cSessionSettings>(functor, fillMask,
                                                                          asyncRequestTimeout);
        case SNMPv3:
            // An SNMPv3 message is addressed to the engine of one agent, so a single broadcast
            // cannot serve many; the refusal is logged and nothing is sent.
            KF_NETDISCOVERY_LOG(0, "%ts", kNoBroadcastV3[operation]);
            return false;
    }
    return false;
}

// Unlike the broadcast search this accepts SNMPv3, from the storage or from the credentials, since
// a range is worked through address by address.
bool SNetDiscovery::rangeSearch(const NetSDK::SIPAddressRange& range, ISNetSearchFunctor& functor,
                                unsigned int fillMask) {
    if (configStorage.get() != nullptr)
        return findDevicesByRangeInternal<SSharedPtr<SNMPSDK2::SSNMPConfigStorage>>(range, functor, fillMask,
                                                                                    asyncRequestTimeout);
    switch (snmpVersion) {
        case SNMPv1:
            return findDevicesByRangeInternal<SNMPSDK2::SSNMPv1SessionSettings>(range, functor, fillMask,
                                                                                asyncRequestTimeout);
        case SNMPv2c:
            return findDevicesByRangeInternal<SNMPSDK2::SSNMPv2cSessionSettings>(range, functor, fillMask,
                                                                                 asyncRequestTimeout);
        case SNMPv3:
            return findDevicesByRangeInternal<SNMPSDK2::SSNMPv3USMSessionSettings>(range, functor, fillMask,
                                                                                   asyncRequestTimeout);
    }
    return false;
}

void SNetDiscovery::getDevices(std::vector<Common::Net::SNetDeviceInfo>& devices, bool,
                               unsigned int fillMask) {
    CollectingNetSearchFunctor functor(&devices);
    // The result is dropped because the collecting functor never stops the search; the vector is
    // the answer. A failure to start shows only in the log and as no new entries.
    broadcastSearch(functor, fillMask, 0);
}

bool SNetDiscovery::findDevice(Common::Net::SNetDeviceInfo& device, unsigned int fillMask) {
    // The fill mask must cover the texts set in the template: a record starts with addresses only,
    // so a wanted serial number cannot match unless FillSerialNumber is asked for.
    MatchingNetSearchFunctor functor(&device);
    return broadcastSearch(functor, fillMask, 1);
}

bool SNetDiscovery::findDevice(ISNetSearchFunctor& functor, unsigned int fillMask) {
    // The caller's functor is used directly, so its own return value decides when the search
    // stops.
    return broadcastSearch(functor, fillMask, 1);
}

void SNetDiscovery::forEachDevice(ISNetForEachFunctor& functor, bool, unsigned int fillMask) {
    DelegatingNetSearchFunctor delegating(&functor);
    broadcastSearch(delegating, fillMask, 2);
}

void SNetDiscovery::getDevicesByIPRange(std::vector<Common::Net::SNetDeviceInfo>& devices,
                                        const NetSDK::SIPAddressRange& range, bool, unsigned int fillMask) {
    CollectingNetSearchFunctor functor(&devices);
    rangeSearch(range, functor, fillMask);
}

bool SNetDiscovery::findDeviceByIPRange(Common::Net::SNetDeviceInfo& device,
                                        const NetSDK::SIPAddressRange& range, unsigned int fillMask) {
    // As in findDevice, the record is the template and is replaced only on a match, and the mask
    // must cover the texts it sets.
    MatchingNetSearchFunctor functor(&device);
    return rangeSearch(range, functor, fillMask);
}

bool SNetDiscovery::findDeviceByIPRange(ISNetSearchFunctor& functor, const NetSDK::SIPAddressRange& range,
                                        unsigned int fillMask) {
    return rangeSearch(range, functor, fillMask);
}

void SNetDiscovery::forEachDeviceByIPRange(ISNetForEachFunctor& functor, const NetSDK::SIPAddressRange& range,
                                           bool, unsigned int fillMask) {
    // The adapter lives on the stack, which is enough because the search is over when rangeSearch
    // returns.
    DelegatingNetSearchFunctor delegating(&functor);
    rangeSearch(range, delegating, fillMask);
}

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
