#pragma once

#include <vector>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/DiscoverySDK/ISNetSearchFunctor.h"
#include "Cmn/DiscoverySDK/Inner/SNetDeviceInfoFiller.h"
#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/SNMPSDK2/SSNMPCallback.h"
#include "Cmn/SNMPSDK2/SSNMPConfigStorage.h"
#include "Cmn/SNMPSDK2/SSNMPHost.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"
#include "Cmn/SNMPSDK2/SSNMPSessionSettings.h"

namespace KestrinFramework {
namespace DiscoverySDK {
namespace Inner {

// The outcomes of one host's queries: feeds the filler, sends its follow-ups on the same session,
// and hands the finished, conforming record to the search functor.
class SessionCallback : public SNMPSDK2::SSNMPCallback, public SNoncopyable {
public:
    SessionCallback(ISNetSearchFunctor* functor, bool* stopped, const SWhatDiscover& what,
                    unsigned int fillMask, const Common::Net::SNetDeviceInfo& base, bool printerCheck);
    bool operator()(SNMPSDK2::SSNMPRes::E result, SNMPSDK2::SSNMPSession& session, unsigned int requestId,
                    const SNMPSDK2::SSNMPPDU& pdu) override;

    SNetDeviceInfoFiller& filler() { return m_filler; }
    bool isDone() const { return m_done; }

private:
    void finish();

    ISNetSearchFunctor* m_functor;
    bool* m_stopped;
    SNetDeviceInfoFiller m_filler;
    bool m_done;
};

// A host session for each kind of settings: from any IPv4 address (which also serves IPv6 peers),
// or through a store with 1000 ms and 5 retries.
SNMPSDK2::SSNMPRes::E openSession(SNMPSDK2::SSNMPSession& session,
                                  const SNMPSDK2::SSNMPv1SessionSettings& settings,
                                  const NetSDK::SEndpoint& remote);
SNMPSDK2::SSNMPRes::E openSession(SNMPSDK2::SSNMPSession& session,
                                  const SNMPSDK2::SSNMPv2cSessionSettings& settings,
                                  const NetSDK::SEndpoint& remote);
SNMPSDK2::SSNMPRes::E openSession(SNMPSDK2::SSNMPSession& session,
                                  const SNMPSDK2::SSNMPv3USMSessionSettings& settings,
                                  const NetSDK::SEndpoint& remote);
SNMPSDK2::SSNMPRes::E openSession(SNMPSDK2::SSNMPSession& session,
                                  const SSharedPtr<SNMPSDK2::SSNMPConfigStorage>& settings,
                                  const NetSDK::SEndpoint& remote);

// Where a responder's host queries go: its address, at the search's remote port (0: the SNMP port),
// whatever port its reply came from.
NetSDK::SEndpoint HostQueryEndpoint(const SNMPSDK2::SSNMPHost& host, unsigned short remotePort);

// How long the next reactor cycle may wait: step, cut to what is left of whole (0: no limit).
unsigned int getNextWaitTime(const SElapser& timer, unsigned int step, unsigned int whole);

// The clock of a search loop, started when it is made: how long each reactor cycle may wait (the
// cancel interval with a callback, else 250 ms, cut to what is left of whole), and whether the search
// may go on after a cycle (the whole time, 0: no limit, not up; a callback that is not empty, asked
// then, not saying stop). The callback is borrowed.
class SearchPacer : public SNoncopyable {
public:
    SearchPacer(Common::ISCallback* cancel, unsigned int cancelInterval, unsigned int whole);
    unsigned int nextWait() const { return getNextWaitTime(m_timer, m_step, m_whole); }
    bool mayGoOn() const;

private:
    Common::ISCallback* m_cancel;
    bool m_asking;
    unsigned int m_step;
    unsigned int m_whole;
    SElapser m_timer;
};

}  // namespace Inner
}  // namespace DiscoverySDK
}  // namespace KestrinFramework
