#pragma once

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/SNMPSDK2/SSNMPCallback.h"
#include "Cmn/SNMPSDK2/SSNMPConfigStorage.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPRes.h"
#include "Cmn/SNMPSDK2/SSNMPSessionSettings.h"

struct snmp_session;
struct snmp_pdu;

namespace KestrinFramework {
namespace SNMPSDK2 {

// One SNMP session over UDP to one remote endpoint (port 0: the standard port 161), optionally bound
// to a chosen local address and port. Requests go out with sendAsync and are answered inside
// SSNMPReactor::run; sendSync waits for its own answer.
class SSNMPSession : public SNoncopyable {
public:
    // The local port discovery sends from first; a port the system chooses when it is taken.
    static constexpr unsigned short kDiscoveryLocalPort = 22161;

    SSNMPSession();
    ~SSNMPSession();

    SSNMPRes::E open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SEndpoint& local, bool broadcast);
    SSNMPRes::E open(const SSNMPv2cSessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SEndpoint& local, bool broadcast);
    SSNMPRes::E open(const SSNMPv3USMSessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SEndpoint& local, bool broadcast);
    // The local endpoint (local, port 0).
    SSNMPRes::E open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SIPAddress& local, bool broadcast);
    SSNMPRes::E open(const SSNMPv2cSessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SIPAddress& local, bool broadcast);
    SSNMPRes::E open(const SSNMPv3USMSessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SIPAddress& local, bool broadcast);

    // Opens with the version and settings the storage holds; SNMPv1 with the default community when
    // it holds none (stored back when saveDefault is set). timeoutMs and retries replace the stored.
    static SSNMPRes::E Create(SSNMPSession& session, const NetSDK::SEndpoint& remote,
                              const SSharedPtr<SSNMPConfigStorage>& storage, bool broadcast,
                              const NetSDK::SEndpoint& local, unsigned int timeoutMs, unsigned int retries,
                              bool saveDefault);
    // To port 161 of remote, from any local address, without broadcast.
    static SSNMPRes::E Create(SSNMPSession& session, const NetSDK::SIPAddress& remote,
                              const SSharedPtr<SSNMPConfigStorage>& storage, unsigned int timeoutMs,
                              unsigned int retries, bool saveDefault);

    bool isOpened() const { return m_handle != nullptr; }
    // Net-SNMP ends each pending request by calling its callback with a time-out, so every callback
    // must outlive this call. Remove the session from every reactor first.
    void close();

    // The callback must live until it has returned true, seen TIMEOUT, or the session was closed.
    SSNMPRes::E sendAsync(const SSNMPPDU& request, SSNMPCallback& callback);
    // Waits for the answer or the last time-out; `response` owns the answer.
    SSNMPRes::E sendSync(const SSNMPPDU& request, SSNMPPDU& response);

    // The socket's local endpoint; the unspecified address of the remote's family, port 0, when
    // closed or unknown.
    NetSDK::SEndpoint getLocalEndpoint() const;
    const NetSDK::SEndpoint& getRemoteEndpoint() const { return m_remote; }
    bool isBroadcast() const { return m_broadcast; }
    // Get, GetNext, Set and GetBulk.
    static bool IsRequestPDU(const SSNMPPDU& pdu);

    // The library's single-session handle, for the reactor; null while closed.
    void* handle() const { return m_handle; }

private:
    SSNMPRes::E sessionOpen(snmp_session& session, const NetSDK::SEndpoint& remote,
                            const NetSDK::SEndpoint& local, bool broadcast);
    SSNMPRes::E checkRequest(const SSNMPPDU& request, const char* function) const;
    // Whether a reply came from the peer this session talks to.
    bool isFromPeer(snmp_pdu* pdu) const;
    static int SessionCallback(int operation, snmp_session* session, int requestId, snmp_pdu* pdu,
                               void* magic);

    void* m_handle;
    NetSDK::SEndpoint m_remote;
    bool m_broadcast;
    // The fixed local endpoint this session holds, if any.
    bool m_claimedLocal;
    NetSDK::SEndpoint m_local;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
