/*
 * Runs the SNMP exchange with one host and paces the search loop around it. A SessionCallback
 * feeds each outcome to its filler and sends the follow-ups with itself as callback, until the
 * filler is finished and a wanted record goes to the search functor. The stop flag is borrowed, so
 * callbacks given the same flag all stop together.
 */
#include "Cmn/DiscoverySDK/Inner/SNetSearchSupport.h"

#include "Cmn/DiscoverySDK/Inner/DiscoveryLog.h"
#include "Cmn/NetSDK/SIPAddress.h"

namespace KestrinFramework {
namespace DiscoverySDK {
namespace Inner {

using SNMPSDK2::SSNMPPDU;
using SNMPSDK2::SSNMPRes;
using SNMPSDK2::SSNMPSession;

SessionCallback::SessionCallback(ISNetSearchFunctor* functor, bool* stopped, const SWhatDiscover& what,
                                 unsigned int fillMask, const Common::Net::SNetDeviceInfo& base,
                                 bool printerCheck)
    : m_functor(functor), m_stopped(stopped), m_filler(what, fillMask, base, printerCheck), m_done(false) {}

bool SessionCallback::operator()(SSNMPRes::E result, SSNMPSession& session, unsigned int requestId,
                                 const SSNMPPDU& pdu) {
    // Once the search has stopped, outcomes still on their way are swallowed and the functor is
    // not called for this host. m_done also keeps finish() from running twice.
    if (*m_stopped || m_done) {
        m_done = true;
        return true;
    }
    if (result != SSNMPRes::SUCCESS) {
        m_filler.cancelRequest(requestId);
        // Other requests of this host may still be out, so finish() waits until the filler has
        // none left.
        if (m_filler.isFinished()) finish();
        return true;
    }
    std::vector<SSNMPPDU> next;
    m_filler.processResponse(pdu, next);
    for (const SSNMPPDU& request : next) {
        const SSNMPRes::E sent = session.sendAsync(request, *this);
        if (sent != SSNMPRes::SUCCESS) {
            KF_NETDISCOVERY_LOG(0, "DiscoverySDK SessionCallback: unable to send PDU to %ts: %ts",
                                session.getRemoteEndpoint().toString().c_str(), SSNMPRes::ToString(sent));
            // A follow-up that could not be sent has to be cancelled, or the filler would go on
            // waiting for its reply.
            m_filler.cancelRequest(request.getRequestId());
        }
    }
    if (m_filler.isFinished()) finish();
    return true;
}

void SessionCallback::finish() {
    Common::Net::SNetDeviceInfo info;
    // The functor's answer can set the stop flag but not clear it, so a later host cannot undo a
    // stop.
    if (m_filler.getDeviceInfo(info) && (*m_functor)(info)) *m_stopped = true;
    m_done = true;
}

namespace {

const unsigned int kDefaultStepMs = 250;

template <class Settings>
SSNMPRes::E OpenFromAnyIPv4(SSNMPSession& session, const Settings& settings,
                            const NetSDK::SEndpoint& remote) {
    return session.open(settings, remote, NetSDK::SIPAddress(NetSDK::SNet::IPv4), false);
}

}  // namespace

SSNMPRes::E openSession(SSNMPSession& session, const SNMPSDK2::SSNMPv1SessionSettings& settings,
                        const NetSDK::SEndpoint& remote) {
    return OpenFromAnyIPv4(session, settings, remote);
}

SSNMPRes::E openSession(SSNMPSession& session, const SNMPSDK2::SSNMPv2cSessionSettings& settings,
                        const NetSDK::SEndpoint& remote) {
    return OpenFromAnyIPv4(session, settings, remote);
}

SSNMPRes::E openSession(SSNMPSession& session, const SNMPSDK2::SSNMPv3USMSessionSettings& settings,
                        const NetSDK::SEndpoint& remote) {
    return OpenFromAnyIPv4(session, settings, remote);
}

SSNMPRes::E openSession(SSNMPSession& session, const SSharedPtr<SNMPSDK2::SSNMPConfigStorage>& settings,
                        const NetSDK::SEndpoint& remote) {
    return SSNMPSession::Create(session, remote, settings, false, NetSDK::SEndpoint(0, NetSDK::SNet::IPv4),
                                1000, 5, true);
}

NetSDK::SEndpoint HostQueryEndpoint(const SNMPSDK2::SSNMPHost& host, unsigned short remotePort) {
    return NetSDK::SEndpoint(host.m_remote_endpoint.address(), remotePort);
}

unsigned int getNextWaitTime(const SElapser& timer, unsigned int step, unsigned int whole) {
    if (whole == 0) return step;
    const uint32_t elapsed = timer.elapsed();
    // Testing this first keeps the subtraction below from wrapping. With step 250 and whole 1000,
    // the wait is 100 at 900 ms and 0 from 1000 ms on.
    if (elapsed >= whole) return 0;
    const unsigned int left = whole - elapsed;
    return step < left ? step : left;
}

// An empty callback is never asked, but it still makes cancelInterval the step.
SearchPacer::SearchPacer(Common::ISCallback* cancel, unsigned int cancelInterval, unsigned int whole)
    : m_cancel(cancel),
      m_asking(cancel != nullptr && !Common::SEmptyCallback::IsEmpty(*cancel)),
      m_step(cancel != nullptr ? cancelInterval : kDefaultStepMs),
      m_whole(whole) {}

bool SearchPacer::mayGoOn() const {
    // The time limit comes first, so an expired search ends without asking the callback.
    if (m_whole != 0 && m_timer.elapsed() >= m_whole) return false;
    if (!m_asking) return true;
    const Common::ISCallback::Parameters parameters = {0, m_timer.elapsed(), 0};
    return m_cancel->execute(parameters);
}

}  // namespace Inner
}  // namespace DiscoverySDK
}  // namespace KestrinFramework
