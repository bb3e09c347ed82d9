// Helpers of the discovery tests: a functor that records the hosts it is told of, and sweep drivers.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPDiscoveryByIPRange.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"
#include "snmp_session/SessionTestSupport.h"

namespace SnmpTest {

inline std::vector<std::string> Sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// The printer probe every discovery sends.
inline SSNMPPDU Probe() {
    return Request(SSNMPPDU::TypeGetNext, {"1.3.6.1.2.1.25.3.5.1.1"});
}

struct RecordedHost {
    std::string remote;     // m_remote_endpoint
    std::string linkLocal;  // m_link_local_endpoint
    std::string local;      // m_local_address with its zone
};

template <typename Base>
class RecordingFunctor : public Base {
public:
    explicit RecordingFunctor(bool stop = false) : m_stop(stop) {}
    bool operator()(const SSNMPHost& host, const SSNMPPDU&) override {
        hosts.push_back({host.m_remote_endpoint.toString().c_str(),
                         host.m_link_local_endpoint.toString().c_str(),
                         host.m_local_address.toString(true).c_str()});
        return m_stop;
    }
    std::vector<std::string> remotes() const {
        std::vector<std::string> out;
        for (const RecordedHost& host : hosts) out.push_back(host.remote);
        return out;
    }
    std::vector<RecordedHost> hosts;

private:
    bool m_stop;
};

typedef RecordingFunctor<SSNMPDiscovery::SFunctor> BroadcastFunctor;
typedef RecordingFunctor<SSNMPDiscoveryByIPRange::SFunctor> RangeFunctor;

// Polls and runs the reactor until the sweep is done or the time is up; the most sessions the
// reactor held after any poll.
inline unsigned int RunSweep(SSNMPDiscoveryByIPRange& sweep, SSNMPReactor& reactor,
                             Common::ISCallback* cancel, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    unsigned int most = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (sweep.pollNextIPAddresses(reactor, cancel) != SSNMPRes::SUCCESS) break;
        if (reactor.getNumSessions() > most) most = reactor.getNumSessions();
        if (!sweep.hasUnprocessedHosts()) break;
        reactor.run(20);
    }
    return most;
}

// Runs the reactor for that long, whatever it has outstanding.
inline void RunFor(SSNMPReactor& reactor, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (reactor.run(20) == 0) break;
    }
}

}  // namespace SnmpTest
