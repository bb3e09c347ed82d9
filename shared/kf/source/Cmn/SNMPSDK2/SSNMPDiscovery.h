#pragma once

#include <list>
#include <set>
#include <vector>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/NetSDK/SIPAddress.h"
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

// Finds SNMP agents on the local links: one request to 255.255.255.255 and to ff02::1 from one or
// several local addresses, every distinct responder reported once per request. Never waits itself:
// the caller adds the sessions to a reactor and runs it.
class SSNMPDiscovery : public SNoncopyable {
public:
    enum Protocol : int { ProtocolIPv4 = 0, ProtocolIPv6 = 1, ProtocolBoth = 2 };
    enum From : int { FromAnyAddress = 0, FromLocalAddress = 1, FromAllInterfaces = 2 };

    // Responders kept per request; further ones are dropped.
    static constexpr size_t kMaxHostsPerRequest = 1024;

    class SFunctor {
    public:
        virtual ~SFunctor() {}
        // Once per new responder of a request; both live only for the call. True stops the request.
        virtual bool operator()(const SSNMPHost& host, const SSNMPPDU& response) = 0;
    };

    SSNMPDiscovery();
    ~SSNMPDiscovery();

    bool isOpened() const { return m_opened; }
    SSNMPRes::E setProtocol(Protocol protocol);
    SSNMPRes::E setLocalPort(unsigned short port);
    SSNMPRes::E setRemotePort(unsigned short port);
    SSNMPRes::E setLocalAddress(const NetSDK::SIPAddress& address);

    SSNMPRes::E open(const SSNMPv1SessionSettings& settings, From from);
    SSNMPRes::E open(const SSNMPv2cSessionSettings& settings, From from);
    SSNMPRes::E open(const SSNMPv3USMSessionSettings& settings, From from);
    SSNMPRes::E open(const SSharedPtr<SSNMPConfigStorage>& storage, From from);

    SSNMPRes::E sendAsync(const SSNMPPDU& pdu, SFunctor& functor);
    void addToReactor(SSNMPReactor& reactor);
    // Does not take the sessions out of a reactor: do not run that reactor again.
    void close();

    // The sessions in the order they were opened.
    const std::vector<SSharedPtr<SSNMPSession>>& sessions() const { return m_sessions; }

private:
    struct SDiscoveryRequest;

    class SDiscoveryCallback : public SSNMPCallback {
    public:
        SDiscoveryCallback()
            : m_functor(nullptr), m_stopped(nullptr), m_interfaces(nullptr), m_hosts(nullptr) {}
        SDiscoveryCallback(SFunctor* functor, bool* stopped,
                           const std::vector<NetSDK::SNetInterface>* interfaces, std::set<SSNMPHost>* hosts)
            : m_functor(functor), m_stopped(stopped), m_interfaces(interfaces), m_hosts(hosts) {}
        bool operator()(SSNMPRes::E result, SSNMPSession& session, unsigned int requestId,
                        const SSNMPPDU& pdu) override;

    private:
        SFunctor* m_functor;
        bool* m_stopped;
        const std::vector<NetSDK::SNetInterface>* m_interfaces;
        std::set<SSNMPHost>* m_hosts;
    };

    struct SDiscoveryRequest {
        bool stopped = false;
        std::set<SSNMPHost> hosts;
        std::vector<SDiscoveryCallback> callbacks;
    };

    // How one session of the discovery is opened.
    struct SessionOpener {
        virtual ~SessionOpener() {}
        virtual SSNMPRes::E open(SSNMPSession& session, const NetSDK::SEndpoint& remote,
                                 const NetSDK::SEndpoint& local, bool broadcast) const = 0;
    };
    template <typename Settings>
    struct SettingsOpener;
    struct StorageOpener;

    SSNMPRes::E openInternal(const SessionOpener& opener, From from);
    // One session from `local`.
    SSNMPRes::E addSessions(const NetSDK::SIPAddress& target, const SessionOpener& opener,
                            const NetSDK::SIPAddress& local);
    // The unspecified address of the family, then every suitable interface address of it.
    SSNMPRes::E addSessions(const NetSDK::SIPAddress& target, const SessionOpener& opener,
                            NetSDK::SNet::Family family);
    SSNMPRes::E logErrorOrPushSession(SSNMPRes::E result, const SSharedPtr<SSNMPSession>& session,
                                      const NetSDK::SIPAddress& target, const NetSDK::SIPAddress& local);

    Protocol m_protocol;
    unsigned short m_localPort;
    unsigned short m_remotePort;
    NetSDK::SIPAddress m_localAddress;
    std::vector<NetSDK::SNetInterface> m_interfaces;
    std::list<SDiscoveryRequest> m_requests;
    std::vector<SSharedPtr<SSNMPSession>> m_sessions;
    bool m_opened;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
