/*
 * Broadcasts one SNMP request over several sessions and reports each new responder to a functor.
 * Opening picks the local addresses and keeps every session that opened; one is enough to succeed.
 * sendAsync then creates a request record whose callbacks, one per session, share a stop flag and
 * a host set, and the replies arrive while the caller runs a reactor holding the sessions. The
 * order is setters, open, addToReactor and sendAsync, run the reactor, close. Callbacks point into
 * the request records and the interface list, so those must outlive the sessions.
 */
#include "Cmn/SNMPSDK2/SSNMPDiscovery.h"

#include <cstring>

#include "Cmn/SNMPSDK2/Inner/DiscoveryResponder.h"
#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// ff02::1, the IPv6 all-nodes group, without a zone.
NetSDK::SIPAddress AllNodes() {
    in6_addr address;
    std::memset(&address, 0, sizeof address);
    address.s6_addr[0] = 0xff;
    address.s6_addr[1] = 0x02;
    address.s6_addr[15] = 0x01;
    return NetSDK::SIPAddress(address, 0);
}

// Interface addresses that get a session of their own: not loopback, of the family, and for IPv6
// only link-local ones (a global address reaches no other link).
bool TakesSession(const NetSDK::SIPAddress& address, NetSDK::SNet::Family family) {
    // For IPv6 the last test drops global addresses; for IPv4 it is true at once, so loopback and
    // the other family are the only exclusions.
    if (address.family() != family || address.isLoopback()) return false;
    return family != NetSDK::SNet::IPv6 || address.isLinkLocal();
}

}  // namespace

template <typename Settings>
struct SSNMPDiscovery::SettingsOpener : SSNMPDiscovery::SessionOpener {
    explicit SettingsOpener(const Settings& s) : settings(s) {}
    SSNMPRes::E open(SSNMPSession& session, const NetSDK::SEndpoint& remote, const NetSDK::SEndpoint& local,
                     bool broadcast) const override {
        return session.open(settings, remote, local, broadcast);
    }
    // A reference is enough, because the opener is a temporary that lives only through the
    // openInternal call.
    const Settings& settings;
};

// The store's settings, with the discovery's local address, ports and broadcast flag: without the
// flag a broadcast cannot be sent at all.
struct SSNMPDiscovery::StorageOpener : SSNMPDiscovery::SessionOpener {
    explicit StorageOpener(const SSharedPtr<SSNMPConfigStorage>& s) : storage(s) {}
    SSNMPRes::E open(SSNMPSession& session, const NetSDK::SEndpoint& remote, const NetSDK::SEndpoint& local,
                     bool broadcast) const override {
        return SSNMPSession::Create(session, remote, storage, broadcast, local, 1000, 5, true);
    }
    const SSharedPtr<SSNMPConfigStorage>& storage;
};

SSNMPDiscovery::SSNMPDiscovery()
    : m_protocol(ProtocolBoth), m_localPort(0), m_remotePort(0), m_localAddress(), m_opened(false) {}

SSNMPDiscovery::~SSNMPDiscovery() {
    close();
}

SSNMPRes::E SSNMPDiscovery::setProtocol(Protocol protocol) {
    // Refused while open, as the running sessions were created with the previous values; the other
    // setters follow the same rule.
    if (m_opened) return SSNMPRes::MISUSE;
    m_protocol = protocol;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::setLocalPort(unsigned short port) {
    if (m_opened) return SSNMPRes::MISUSE;
    m_localPort = port;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::setRemotePort(unsigned short port) {
    if (m_opened) return SSNMPRes::MISUSE;
    m_remotePort = port;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::setLocalAddress(const NetSDK::SIPAddress& address) {
    if (m_opened) return SSNMPRes::MISUSE;
    m_localAddress = address;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::open(const SSNMPv1SessionSettings& settings, From from) {
    return openInternal(SettingsOpener<SSNMPv1SessionSettings>(settings), from);
}

SSNMPRes::E SSNMPDiscovery::open(const SSNMPv2cSessionSettings& settings, From from) {
    return openInternal(SettingsOpener<SSNMPv2cSessionSettings>(settings), from);
}

SSNMPRes::E SSNMPDiscovery::open(const SSNMPv3USMSessionSettings& settings, From from) {
    return openInternal(SettingsOpener<SSNMPv3USMSessionSettings>(settings), from);
}

SSNMPRes::E SSNMPDiscovery::open(const SSharedPtr<SSNMPConfigStorage>& storage, From from) {
    return openInternal(StorageOpener(storage), from);
}

// Runs in three steps: list the interfaces, open the sessions for the chosen source, then either
// mark the discovery open or close it again. A second open without close is refused, so sessions
// of two openings never mix.
SSNMPRes::E SSNMPDiscovery::openInternal(const SessionOpener& opener, From from) {
    if (m_opened) return SSNMPRes::MISUSE;
    SSNMPRes::E result;
    if (from == FromLocalAddress) {
        // A failed listing is only logged, because the session from a given or unspecified address
        // does not need the list; the callbacks do use it later to check senders.
        if (NetSDK::SNetInterface::GetLocalInterfaces(m_localAddress.family(), m_interfaces) !=
            NetSDK::SNetRes::SUCCESS)
            KF_SNMP_LOG(0, "openInternal",
                        "[ERROR] SSNMPDiscovery::openInternal error: can't GetLocalInterfaces");
        // The family of the local address alone picks the target here; m_protocol is not
        // consulted.
        const NetSDK::SIPAddress target =
            m_localAddress.family() == NetSDK::SNet::IPv6 ? AllNodes() : NetSDK::SIPAddress::Broadcast();
        result = addSessions(target, opener, m_localAddress);
    } else {
        NetSDK::SNetRes::E listed;
        switch (m_protocol) {
            case ProtocolIPv4:
                listed = NetSDK::SNetInterface::GetLocalInterfaces(NetSDK::SNet::IPv4, m_interfaces);
                break;
            case ProtocolIPv6:
                listed = NetSDK::SNetInterface::GetLocalInterfaces(NetSDK::SNet::IPv6, m_interfaces);
                break;
            case ProtocolBoth:
                listed = NetSDK::SNetInterface::GetLocalInterfaces(m_interfaces);
                break;
            default:
                return SSNMPRes::UNKNOWN;
        }
        if (listed != NetSDK::SNetRes::SUCCESS)
            KF_SNMP_LOG(0, "openInternal",
                        "[ERROR] SSNMPDiscovery::openInternal error: can't GetLocalInterfaces");
        const bool any = from == FromAnyAddress;
        SSNMPRes::E v4 = SSNMPRes::UNKNOWN;
        SSNMPRes::E v6 = SSNMPRes::UNKNOWN;
        if (m_protocol != ProtocolIPv6) {
            v4 = any ? addSessions(NetSDK::SIPAddress::Broadcast(), opener,
                                   NetSDK::SIPAddress(NetSDK::SNet::IPv4))
                     : addSessions(NetSDK::SIPAddress::Broadcast(), opener, NetSDK::SNet::IPv4);
        }
        if (m_protocol != ProtocolIPv4) {
            v6 = any ? addSessions(AllNodes(), opener, NetSDK::SIPAddress(NetSDK::SNet::IPv6))
                     : addSessions(AllNodes(), opener, NetSDK::SNet::IPv6);
        }
        // With both families one success is enough: IPv4 failing and IPv6 opening gives SUCCESS,
        // and if both fail the IPv4 error is returned.
        if (m_protocol == ProtocolIPv4)
            result = v4;
        else if (m_protocol == ProtocolIPv6)
            result = v6;
        else
            result = (v4 == SSNMPRes::SUCCESS || v6 == SSNMPRes::SUCCESS) ? SSNMPRes::SUCCESS : v4;
    }
    if (result != SSNMPRes::SUCCESS) {
        // Also drops the interface list, so a later open starts from an empty state.
        close();
        return result;
    }
    m_opened = true;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::addSessions(const NetSDK::SIPAddress& target, const SessionOpener& opener,
                                        const NetSDK::SIPAddress& local) {
    SSharedPtr<SSNMPSession> session(new SSNMPSession());
    // Only IPv4 has broadcast; the IPv6 target is a multicast group and needs no such flag.
    const bool broadcast = target.family() == NetSDK::SNet::IPv4;
    const SSNMPRes::E result = opener.open(*session, NetSDK::SEndpoint(target, m_remotePort),
                                           NetSDK::SEndpoint(local, m_localPort), broadcast);
    return logErrorOrPushSession(result, session, target, local);
}

SSNMPRes::E SSNMPDiscovery::addSessions(const NetSDK::SIPAddress& target, const SessionOpener& opener,
                                        NetSDK::SNet::Family family) {
    // The unspecified address goes first and its error is kept: if it fails but one interface
    // session opens the result is SUCCESS, and if none opens the caller sees this first error.
    const SSNMPRes::E first = addSessions(target, opener, NetSDK::SIPAddress(family));
    bool any = first == SSNMPRes::SUCCESS;
    // A copy: the list is not to change under the loop, whatever opening does.
    const std::vector<NetSDK::SNetInterface> interfaces = m_interfaces;
    for (const NetSDK::SNetInterface& entry : interfaces) {
        if (!TakesSession(entry.address, family)) continue;
        if (addSessions(target, opener, entry.address) == SSNMPRes::SUCCESS) any = true;
    }
    return any ? SSNMPRes::SUCCESS : first;
}

SSNMPRes::E SSNMPDiscovery::logErrorOrPushSession(SSNMPRes::E result, const SSharedPtr<SSNMPSession>& session,
                                                  const NetSDK::SIPAddress& target,
                                                  const NetSDK::SIPAddress& local) {
    if (result == SSNMPRes::SUCCESS) {
        // Only opened sessions are kept; a failed one is released when the caller's shared pointer
        // goes.
        m_sessions.push_back(session);
        return result;
    }
    KF_SNMP_LOG(0, "addSessions",
                "[ERROR] SSNMPDiscovery::addSessions error: can't open session to %ts on interface %ts",
                target.toString(true).c_str(), local.toString(true).c_str());
    return result;
}

SSNMPRes::E SSNMPDiscovery::sendAsync(const SSNMPPDU& pdu, SFunctor& functor) {
    if (!m_opened) return SSNMPRes::MISUSE;
    // A std::list keeps its elements in place, so the pointers that callbacks hold to stopped and
    // hosts stay valid when later requests are added.
    m_requests.emplace_back();
    SDiscoveryRequest& request = m_requests.back();
    request.callbacks.reserve(m_sessions.size());
    // All callbacks are built before the first send: sendAsync gets a reference to an element,
    // which a growing vector could move. With three sessions there are three callbacks over one
    // flag and one set, so a host that answers on two sessions is reported once.
    for (size_t i = 0; i < m_sessions.size(); ++i)
        request.callbacks.emplace_back(&functor, &request.stopped, &m_interfaces, &request.hosts);
    bool sent = false;
    SSNMPRes::E last = SSNMPRes::UNKNOWN;
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        SSNMPSession& session = *m_sessions[i];
        last = session.sendAsync(pdu, request.callbacks[i]);
        const TKFString<char> remote = session.getRemoteEndpoint().address().toString(true);
        const TKFString<char> local = session.getLocalEndpoint().toString();
        if (last == SSNMPRes::SUCCESS) {
            sent = true;
            KF_SNMP_LOG(0, "sendAsync", "SSNMPDiscovery::sendAsync: sending PDU to %ts on %ts",
                        remote.c_str(), local.c_str());
        } else {
            KF_SNMP_LOG(0, "sendAsync", "SSNMPDiscovery::sendAsync: error sending PDU to %ts on %ts: %ts",
                        remote.c_str(), local.c_str(), SSNMPRes::ToString(last));
        }
    }
    // One successful send makes the request live, and its record then stays until close. If none
    // succeeded no reply can come, so the record is removed and the last session's error returned.
    if (sent) return SSNMPRes::SUCCESS;
    m_requests.pop_back();
    return last;
}

void SSNMPDiscovery::addToReactor(SSNMPReactor& reactor) {
    if (!m_opened) return;
    // The reactor is given the sessions by reference while this object keeps owning them.
    for (const SSharedPtr<SSNMPSession>& session : m_sessions) reactor.addSession(*session);
}

void SSNMPDiscovery::close() {
    // Sessions first: closing one drops its pending requests, whose callbacks live in the requests.
    m_sessions.clear();
    m_requests.clear();
    m_interfaces.clear();
    m_opened = false;
}

bool SSNMPDiscovery::SDiscoveryCallback::operator()(SSNMPRes::E result, SSNMPSession& session, unsigned int,
                                                    const SSNMPPDU& pdu) {
    // Set by any callback of the same request: the other sessions' requests end at their next
    // reply instead of reaching the functor again.
    if (*m_stopped) return true;
    if (result == SSNMPRes::TIMEOUT) return true;
    NetSDK::SEndpoint sender;
    const bool known = pdu.getRemoteEndpoint(sender);
    const NetSDK::SEndpoint local = session.getLocalEndpoint();
    if (known)
        KF_SNMP_LOG(0, "SDiscoveryCallback", "SSNMPDiscovery::SDiscoveryCallback pdu from %ts to %ts",
                    sender.toString().c_str(), local.toString().c_str());
    else
        KF_SNMP_LOG(0, "SDiscoveryCallback",
                    "SSNMPDiscovery::SDiscoveryCallback can't get pdu remote endpoint");
    if (result != SSNMPRes::SUCCESS) {
        KF_SNMP_LOG(0, "SDiscoveryCallback", "SSNMPDiscovery::SDiscoveryCallback operation result: %ts",
                    SSNMPRes::ToString(result));
        // False keeps the request waiting: one responder's error must not cut off the others.
        return false;
    }
    if (!known) return false;
    if (!Inner::IsSenderOnLink(sender.address(), local.address(), *m_interfaces)) {
        KF_SNMP_LOG(
            0, "SDiscoveryCallback",
            "[ERROR] SSNMPDiscovery::SDiscoveryCallback: reply from %ts outside the local subnets dropped",
            sender.toString().c_str());
        return false;
    }
    const SSNMPHost host = Inner::MakeDiscoveredHost(sender, local.address());
    // Checked before the limit, so with 1024 hosts kept a repeat from one of them passes silently
    // and only a new, 1025th responder is logged and dropped.
    if (m_hosts->count(host) != 0) return false;
    if (m_hosts->size() >= kMaxHostsPerRequest) {
        KF_SNMP_LOG(0, "SDiscoveryCallback",
                    "[ERROR] SSNMPDiscovery::SDiscoveryCallback: too many responders, %ts dropped",
                    sender.toString().c_str());
        return false;
    }
    // Recorded before the functor runs, so later replies of this host count as repeats whatever it
    // returns.
    m_hosts->insert(host);
    // False keeps collecting; true sets the flag shared by the callbacks of this request, leaving
    // other requests running.
    if (!(*m_functor)(host, pdu)) return false;
    *m_stopped = true;
    KF_SNMP_LOG(0, "SDiscoveryCallback", "SSNMPDiscovery::SDiscoveryCallback: stopping discovery");
    return true;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
