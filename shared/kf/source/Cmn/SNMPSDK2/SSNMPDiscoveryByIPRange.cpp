/*
 * Sends one request to each address of a range and keeps only a limited number of hosts in flight.
 * open stores the range, the request, the functor and a factory that makes sessions; nothing is
 * sent until pollNextIPAddresses is called. Each poll first clears finished hosts, then starts new
 * ones and adds their sessions to the reactor. The caller alternates polls with runs of the
 * reactor while hasUnprocessedHosts is true, then calls close. The reactor passed in should be the
 * same one each time, since finished sessions are removed from it.
 */
#include "Cmn/SNMPSDK2/SSNMPDiscoveryByIPRange.h"

#include "Cmn/Base/SElapser.h"
#include "Cmn/SNMPSDK2/Inner/DiscoveryResponder.h"
#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// A session that did not open is not kept.
SSNMPRes::E IfErrorLogAndResetSession(SSNMPRes::E result, const NetSDK::SEndpoint& remote,
                                      SSharedPtr<SSNMPSession>& session) {
    if (result == SSNMPRes::SUCCESS) return result;
    // The caller's pointer becomes null along with the error, so a session that failed to open
    // cannot be used by mistake.
    session.reset();
    KF_SNMP_LOG(0, "addSessions",
                "[ERROR] SSNMPDiscoveryByIPRange::addSessions error: can't open session to %ts: %ts",
                remote.address().toString(true).c_str(), SSNMPRes::ToString(result));
    return result;
}

}  // namespace

// Makes sessions from a stored copy of the settings: they are opened during later polls, when the
// caller's own object may be gone.
template <typename T>
class SSNMPDiscoveryByIPRange::ImplT : public SSNMPDiscoveryByIPRange::Impl {
public:
    explicit ImplT(const T& settings) : m_settings(settings) {}
    SSNMPRes::E getSession(const NetSDK::SEndpoint& remote, SSharedPtr<SSNMPSession>& session) override {
        session.reset(new SSNMPSession());
        const SSNMPRes::E result =
            session->open(m_settings, remote, NetSDK::SIPAddress(NetSDK::SNet::IPv4), false);
        return IfErrorLogAndResetSession(result, remote, session);
    }

private:
    T m_settings;
};

// The storage form goes through SSNMPSession::Create; the shared pointer keeps the storage alive
// as long as the factory exists.
template <>
class SSNMPDiscoveryByIPRange::ImplT<SSharedPtr<SSNMPConfigStorage>> : public SSNMPDiscoveryByIPRange::Impl {
public:
    explicit ImplT(const SSharedPtr<SSNMPConfigStorage>& storage) : m_storage(storage) {}
    SSNMPRes::E getSession(const NetSDK::SEndpoint& remote, SSharedPtr<SSNMPSession>& session) override {
        session.reset(new SSNMPSession());
        const SSNMPRes::E result = SSNMPSession::Create(
            *session, remote, m_storage, false, NetSDK::SEndpoint(0, NetSDK::SNet::IPv4), 1000, 5, true);
        return IfErrorLogAndResetSession(result, remote, session);
    }

private:
    SSharedPtr<SSNMPConfigStorage> m_storage;
};

SSNMPDiscoveryByIPRange::SSNMPDiscoveryByIPRange()
    : m_remotePort(0), m_range(), m_next(m_range.begin()), m_functor(nullptr), m_opened(false) {}

SSNMPDiscoveryByIPRange::~SSNMPDiscoveryByIPRange() {
    close();
}

SSNMPRes::E SSNMPDiscoveryByIPRange::setRemotePort(unsigned short port) {
    // The port is read for each host as it is started, so a change in mid-sweep would split the
    // range over two ports.
    if (m_opened) return SSNMPRes::MISUSE;
    m_remotePort = port;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscoveryByIPRange::open(const SSNMPv1SessionSettings& settings,
                                          const NetSDK::SIPAddressRange& range, const SSNMPPDU& request,
                                          SFunctor& functor) {
    // Tested before start, which replaces the factory and functor without looking at m_opened; the
    // other overloads do the same.
    if (m_opened) return SSNMPRes::MISUSE;
    return start(new ImplT<SSNMPv1SessionSettings>(settings), range, request, functor);
}

SSNMPRes::E SSNMPDiscoveryByIPRange::open(const SSNMPv2cSessionSettings& settings,
                                          const NetSDK::SIPAddressRange& range, const SSNMPPDU& request,
                                          SFunctor& functor) {
    if (m_opened) return SSNMPRes::MISUSE;
    return start(new ImplT<SSNMPv2cSessionSettings>(settings), range, request, functor);
}

SSNMPRes::E SSNMPDiscoveryByIPRange::open(const SSNMPv3USMSessionSettings& settings,
                                          const NetSDK::SIPAddressRange& range, const SSNMPPDU& request,
                                          SFunctor& functor) {
    if (m_opened) return SSNMPRes::MISUSE;
    return start(new ImplT<SSNMPv3USMSessionSettings>(settings), range, request, functor);
}

SSNMPRes::E SSNMPDiscoveryByIPRange::open(const SSharedPtr<SSNMPConfigStorage>& storage,
                                          const NetSDK::SIPAddressRange& range, const SSNMPPDU& request,
                                          SFunctor& functor) {
    if (m_opened) return SSNMPRes::MISUSE;
    return start(new ImplT<SSharedPtr<SSNMPConfigStorage>>(storage), range, request, functor);
}

// Only a closed sweep takes the new factory, functor and request: hosts in flight keep calling the
// functor they were started with.
SSNMPRes::E SSNMPDiscoveryByIPRange::start(Impl* factory, const NetSDK::SIPAddressRange& range,
                                           const SSNMPPDU& request, SFunctor& functor) {
    // Takes ownership of the factory. The functor is kept as a plain pointer, so the caller's
    // object must live until close.
    m_factory.reset(factory);
    m_functor = &functor;
    m_request = request;
    return openInternal(range);
}

SSNMPRes::E SSNMPDiscoveryByIPRange::openInternal(const NetSDK::SIPAddressRange& range) {
    if (m_opened) return SSNMPRes::MISUSE;
    m_range = range;
    m_next = m_range.begin();
    // An invalid range leaves m_opened false, so polls return MISUSE until a later open succeeds.
    if (!m_range.isValid()) {
        KF_SNMP_LOG(0, "openInternal",
                    "[ERROR] SSNMPDiscoveryByIPRange::openInternal error: IP range is not valid");
        return SSNMPRes::ADDRESS_ERROR;
    }
    if (NetSDK::SNetInterface::GetLocalInterfaces(m_interfaces) != NetSDK::SNetRes::SUCCESS)
        KF_SNMP_LOG(0, "openInternal",
                    "[ERROR] SSNMPDiscoveryByIPRange::openInternal error: can't GetLocalInterfaces");
    m_opened = true;
    return SSNMPRes::SUCCESS;
}

// Returns SUCCESS even when it started nothing or was cancelled; the caller learns what is left
// from hasUnprocessedHosts. It does not wait for replies, which come only when the reactor runs.
SSNMPRes::E SSNMPDiscoveryByIPRange::pollNextIPAddresses(SSNMPReactor& reactor, Common::ISCallback* cancel) {
    if (!m_opened) return SSNMPRes::MISUSE;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (!it->second->isProcessed()) {
            ++it;
            continue;
        }
        // The reactor was given this session by reference, so it is taken out before the session
        // can be destroyed.
        reactor.removeSession(*it->first);
        // The session goes first: closing it ends its pending request through the callback.
        it->first.reset();
        it = m_inFlight.erase(it);
    }
    SElapser stopwatch;
    // Starts at the hosts still in flight: with 3 of them and a limit of 10, this call would try
    // at most 7 more addresses. Failed starts count too, which bounds the work of one call.
    unsigned int started = static_cast<unsigned int>(m_inFlight.size());
    if (started >= kMaxHostsInFlight) return SSNMPRes::SUCCESS;
    const bool ask = cancel != nullptr && !Common::SEmptyCallback::IsEmpty(*cancel);
    while (m_next != m_range.end()) {
        // Stops one short of the reactor's maximum: with a maximum of 64 it would leave at 63.
        // Sessions added by others count as well.
        if (reactor.getNumSessions() >= SSNMPReactor::GetMaxNumSessions() - 1) break;
        if (ask) {
            Common::ISCallback::Parameters parameters;
            parameters.kind = 0;
            parameters.elapsed = stopwatch.elapsed();
            parameters.timeout = 0;
            // Leaves before m_next moves, so the next poll resumes at this same address.
            if (!cancel->execute(parameters)) break;
        }
        const SSNMPRes::E result = addSessionsAndSendAsync(*m_next, m_remotePort);
        // back() is the entry just pushed; this holds only on success, because a failed start
        // leaves no entry behind.
        if (result == SSNMPRes::SUCCESS)
            reactor.addSession(*m_inFlight.back().first);
        else
            KF_SNMP_LOG(0, "sendAsync",
                        "SSNMPDiscoveryByIPRange::sendAsync: problem with add sessions for %ts: %ts",
                        m_next->toString(true).c_str(), SSNMPRes::ToString(result));
        // Moves on after a failure too: an address that could not be sent to is skipped, not
        // retried.
        ++m_next;
        if (++started >= kMaxHostsInFlight) break;
    }
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscoveryByIPRange::addSessionsAndSendAsync(const NetSDK::SIPAddress& address,
                                                             unsigned short port) {
    SSharedPtr<SSNMPSession> session;
    const SSNMPRes::E opened = m_factory->getSession(NetSDK::SEndpoint(address, port), session);
    if (opened != SSNMPRes::SUCCESS) return opened;
    SSharedPtr<SDiscoveryCallback> callback(new SDiscoveryCallback(m_functor));
    // Stored before sending so that the in-flight list owns session and callback while the request
    // is pending; a failed send takes the entry out again.
    m_inFlight.push_back(InFlight(session, callback));
    const SSNMPRes::E sent = session->sendAsync(m_request, *callback);
    const TKFString<char> remote = session->getRemoteEndpoint().address().toString(true);
    const TKFString<char> local = session->getLocalEndpoint().toString();
    if (sent == SSNMPRes::SUCCESS) {
        KF_SNMP_LOG(0, "sendAsync", "SSNMPDiscoveryByIPRange::sendAsync: sending PDU to %ts on %ts",
                    remote.c_str(), local.c_str());
        return SSNMPRes::SUCCESS;
    }
    KF_SNMP_LOG(0, "sendAsync", "SSNMPDiscoveryByIPRange::sendAsync: error sending PDU to %ts on %ts: %ts",
                remote.c_str(), local.c_str(), SSNMPRes::ToString(sent));
    m_inFlight.pop_back();
    return sent;
}

bool SSNMPDiscoveryByIPRange::hasUnprocessedHosts() const {
    // A finished host leaves the in-flight list only in a poll or in close, so after the last
    // reply one more poll is needed before this turns false.
    return m_next != m_range.end() || !m_inFlight.empty();
}

void SSNMPDiscoveryByIPRange::close() {
    // Each session goes before its callback: closing it ends its pending request through the callback.
    for (InFlight& entry : m_inFlight) entry.first.reset();
    m_inFlight.clear();
    m_opened = false;
}

bool SSNMPDiscoveryByIPRange::SDiscoveryCallback::operator()(SSNMPRes::E result, SSNMPSession& session,
                                                             unsigned int, const SSNMPPDU& pdu) {
    // Only the first call counts. The flag is set ahead of the result checks, so a timeout or an
    // error marks the host done just as a reply does, and its slot is freed at the next poll.
    if (m_processed) return true;
    m_processed = true;
    if (result == SSNMPRes::TIMEOUT) return false;
    NetSDK::SEndpoint sender;
    const bool known = pdu.getRemoteEndpoint(sender);
    const NetSDK::SEndpoint local = session.getLocalEndpoint();
    if (known)
        KF_SNMP_LOG(0, "SDiscoveryCallback",
                    "SSNMPDiscoveryByIPRange::SDiscoveryCallback pdu from %ts to %ts",
                    sender.toString().c_str(), local.toString().c_str());
    else
        KF_SNMP_LOG(0, "SDiscoveryCallback",
                    "SSNMPDiscoveryByIPRange::SDiscoveryCallback can't get pdu remote endpoint");
    if (result != SSNMPRes::SUCCESS) {
        KF_SNMP_LOG(0, "SDiscoveryCallback",
                    "SSNMPDiscoveryByIPRange::SDiscoveryCallback operation result: %ts",
                    SSNMPRes::ToString(result));
        return false;
    }
    // Without a sender no host can be built, so the functor is not called.
    if (!known) return false;
    const SSNMPHost host = Inner::MakeDiscoveredHost(sender, local.address());
    if (!(*m_functor)(host, pdu)) return false;
    KF_SNMP_LOG(0, "SDiscoveryCallback", "SSNMPDiscoveryByIPRange::SDiscoveryCallback: stop discovery");
    return true;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
