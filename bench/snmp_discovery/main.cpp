// snmp_discovery_bench: wall and CPU time of (1) a range sweep of 256 loopback addresses of which 6
// answer and 250 stay silent, against the floor the five-at-a-time rule and the time-out set (250 / 5 x
// time-out), and (2) one broadcast pass to 50 scripted responders on a bridge in network namespaces of
// its own, against one time-out. Logging off. Exits 1 when a pass misses a responder, ends more than 10%
// above its floor, or uses more than 5% of its wall time as CPU time; the broadcast pass is skipped
// where namespaces cannot be made.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/SNMPSDK2/SSNMPDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPDiscoveryByIPRange.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"
#include "snmp_agent/AgentNetwork.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_discovery/DiscoveryTestSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::SNMPSDK2;

namespace {

const unsigned int kTimeoutMs = 100;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using SnmpTest::Address;
using SnmpTest::Probe;

SSNMPv2cSessionSettings Settings() {
    return SnmpTest::V2c("bench", kTimeoutMs, 0);
}

template <typename Base>
struct Counter : Base {
    int hosts = 0;
    bool operator()(const SSNMPHost&, const SSNMPPDU&) override {
        ++hosts;
        return false;
    }
};

// The CPU share is counted for the sweep's own thread, beside the responders' threads.
double ThreadCpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Judge(const char* name, double wall, double cpu, double floor, int found, int expected) {
    const bool ok = found == expected && wall <= floor * 1.10 && cpu <= wall * 0.05;
    std::printf("%-10s wall %.3f s  floor %.3f s  (+%.1f%%)  cpu %.4f s (%.2f%% of wall)  hosts %d/%d  %s\n",
                name, wall, floor, (wall / floor - 1) * 100, cpu, cpu / wall * 100, found, expected,
                ok ? "ok" : "FAIL");
    return ok;
}

bool RangePass() {
    const int answering[] = {3, 40, 90, 130, 200, 250};
    std::vector<std::unique_ptr<SnmpTest::ScriptedResponder>> responders;
    responders.emplace_back(new SnmpTest::ScriptedResponder("127.0.1.3"));
    const int port = responders[0]->port();
    for (size_t i = 1; i < sizeof answering / sizeof answering[0]; ++i)
        responders.emplace_back(
            new SnmpTest::ScriptedResponder("127.0.1." + std::to_string(answering[i]), "", port));
    SSNMPReactor reactor;
    SSNMPDiscoveryByIPRange sweep;
    sweep.setRemotePort(static_cast<unsigned short>(port));
    Counter<SSNMPDiscoveryByIPRange::SFunctor> counter;
    const double wall0 = Now();
    const double cpu0 = ThreadCpuSeconds();
    if (sweep.open(Settings(), NetSDK::SIPAddressRange(Address("127.0.1.0"), Address("127.0.1.255")), Probe(),
                   counter) != SSNMPRes::SUCCESS)
        return false;
    for (;;) {
        sweep.pollNextIPAddresses(reactor, nullptr);
        if (!sweep.hasUnprocessedHosts()) break;
        reactor.run(kTimeoutMs);
    }
    const double wall = Now() - wall0;
    const double cpu = ThreadCpuSeconds() - cpu0;
    return Judge("range", wall, cpu, 250.0 / 5 * kTimeoutMs / 1000, counter.hosts, 6);
}

bool BroadcastPass() {
    const int agents = 50;
    SnmpTest::AgentNetwork network;
    const std::string why = network.create(agents, SnmpTest::AgentNetwork::Topology::Bridge);
    if (!why.empty()) {
        std::printf("broadcast  skipped: %s\n", why.c_str());
        return why.rfind("unshare", 0) == 0;
    }
    std::vector<std::unique_ptr<SnmpTest::ScriptedResponder>> responders;
    for (int i = 0; i < agents; ++i)
        network.inAgentNamespace(
            i, [&] { responders.emplace_back(new SnmpTest::ScriptedResponder("0.0.0.0", "", 161)); });
    SSNMPReactor reactor;
    SSNMPDiscovery discovery;
    discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4);
    if (discovery.open(Settings(), SSNMPDiscovery::FromAnyAddress) != SSNMPRes::SUCCESS) return false;
    discovery.addToReactor(reactor);
    Counter<SSNMPDiscovery::SFunctor> counter;
    const double wall0 = Now();
    const double cpu0 = ThreadCpuSeconds();
    if (discovery.sendAsync(Probe(), counter) != SSNMPRes::SUCCESS) return false;
    while (reactor.run(kTimeoutMs) != 0) {
    }
    const double wall = Now() - wall0;
    const double cpu = ThreadCpuSeconds() - cpu0;
    return Judge("broadcast", wall, cpu, kTimeoutMs / 1000.0, counter.hosts, agents);
}

}  // namespace

int main() {
    Logger::SLogger::SetQuietMode(true);
    const bool range = RangePass();
    const bool broadcast = BroadcastPass();
    return range && broadcast ? 0 : 1;
}
