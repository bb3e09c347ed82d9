#pragma once

#include <list>
#include <utility>
#include <vector>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SIPAddressRange.h"
#include "Cmn/NetSDK/SNetInterface.h"
#include "Cmn/SNMPSDK2/SSNMPCallback.h"
#include "Cmn/SNMPSDK2/SSNMPConfigStorage.h"
#include "Cmn/SNMPSDK2/SSNMPHost.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPRes.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"
#include "Cmn/SNMPSDK2/SSNMPSessionSettings.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

class SSNMPReactor;

// Asks every address of an inclusive range with one unicast session each, at most five hosts at a
// time, and reports the hosts that answer. Driven step by step: between runs of the caller's reactor,
// pollNextIPAddresses retires finished hosts and starts the next addresses.
class SSNMPDiscoveryByIPRange : public SNoncopyable {
public:
    static constexpr unsigned int kMaxHostsInFlight = 5;

    class SFunctor {
    public:
        virtual ~SFunctor() {}
        // Once per host whose first event is a reply; both live only for the call. True ends that
        // host's request, not the sweep.
        virtual bool operator()(const SSNMPHost& host, const SSNMPPDU& response) = 0;
    };

    // Opens a new session to one address.
    class Impl {
    public:
        virtual ~Impl() {}
        virtual SSNMPRes::E getSession(const NetSDK::SEndpoint& remote,
                                       SSharedPtr<SSNMPSession>& session) = 0;
    };
    template <typename T>
    class ImplT;

    SSNMPDiscoveryByIPRange();
    ~SSNMPDiscoveryByIPRange();

    bool isOpened() const { return m_opened; }
    SSNMPRes::E setRemotePort(unsigned short port);

    SSNMPRes::E open(const SSNMPv1SessionSettings& settings, const NetSDK::SIPAddressRange& range,
                     const SSNMPPDU& request, SFunctor& functor);
    SSNMPRes::E open(const SSNMPv2cSessionSettings& settings, const NetSDK::SIPAddressRange& range,
                     const SSNMPPDU& request, SFunctor& functor);
    SSNMPRes::E open(const SSNMPv3USMSessionSettings& settings, const NetSDK::SIPAddressRange& range,
                     const SSNMPPDU& request, SFunctor& functor);
    SSNMPRes::E open(const SSharedPtr<SSNMPConfigStorage>& storage, const NetSDK::SIPAddressRange& range,
                     const SSNMPPDU& request, SFunctor& functor);

    // One step; cancel may be null. Never more than five hosts in flight.
    SSNMPRes::E pollNextIPAddresses(SSNMPReactor& reactor, Common::ISCallback* cancel);
    bool hasUnprocessedHosts() const;
    // Does not take the sessions out of the reactor: do not run that reactor again.
    void close();

private:
    class SDiscoveryCallback : public SSNMPCallback {
    public:
        explicit SDiscoveryCallback(SFunctor* functor) : m_functor(functor), m_processed(false) {}
        bool operator()(SSNMPRes::E result, SSNMPSession& session, unsigned int requestId,
                        const SSNMPPDU& pdu) override;
        bool isProcessed() const { return m_processed; }

    private:
        SFunctor* m_functor;
        bool m_processed;
    };
    typedef std::pair<SSharedPtr<SSNMPSession>, SSharedPtr<SDiscoveryCallback>> InFlight;

    SSNMPRes::E start(Impl* factory, const NetSDK::SIPAddressRange& range, const SSNMPPDU& request,
                      SFunctor& functor);
    SSNMPRes::E openInternal(const NetSDK::SIPAddressRange& range);
    SSNMPRes::E addSessionsAndSendAsync(const NetSDK::SIPAddress& address, unsigned short port);

    unsigned short m_remotePort;
    SSharedPtr<Impl> m_factory;
    NetSDK::SIPAddressRange m_range;
    NetSDK::SIPAddressRange::const_iterator m_next;
    std::list<InFlight> m_inFlight;
    std::vector<NetSDK::SNetInterface> m_interfaces;
    SFunctor* m_functor;
    SSNMPPDU m_request;
    bool m_opened;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
