// Broadcast and multicast discovery, and range sweeps, against agents in network namespaces of the test's
// own: snmpd for IPv6 multicast and ranges, scripted responders for IPv4 broadcasts (snmpd cannot answer
// one) and for what snmpd cannot send.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "logger/LogFileFixture.h"
#include "snmp_agent/AgentNetwork.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_discovery/DiscoveryTestSupport.h"
#include "test_support/Unavailable.h"

using namespace SnmpTest;

namespace {

const char* const kSysName = "1.3.6.1.2.1.1.5.0";

class DiscoveryAgents : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }
    // The network, or a skip when namespaces cannot be made.
    bool create(int agents, AgentNetwork::Topology topology) {
        const std::string why = m_network.create(agents, topology);
        if (why.rfind("unshare", 0) == 0) {
            m_skip = why;
            return false;
        }
        EXPECT_EQ(why, "");
        return why.empty();
    }
    // A responder on the wildcard address, port 161, in the agent's namespace.
    ScriptedResponder* respond(int agent, Reply reply = Reply::Normal, const std::string& other = "") {
        ScriptedResponder* made = nullptr;
        m_network.inAgentNamespace(agent, [&] { made = new ScriptedResponder("0.0.0.0", other, 161); });
        m_responders.emplace_back(made);
        EXPECT_TRUE(made != nullptr && made->ok());
        if (made != nullptr) made->setReply(reply);
        return made;
    }
    // Sends one probe and runs the reactor until every session's request has timed out.
    std::vector<std::string> discover(SSNMPDiscovery& discovery, BroadcastFunctor& functor) {
        SSNMPReactor reactor;
        discovery.addToReactor(reactor);
        EXPECT_EQ(discovery.sendAsync(Probe(), functor), SSNMPRes::SUCCESS);
        RunFor(reactor, 2000);
        return Sorted(functor.remotes());
    }
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

    AgentNetwork m_network;
    std::vector<std::unique_ptr<ScriptedResponder>> m_responders;
    std::string m_skip;
};

#define CREATE_OR_SKIP(agents, topology)             \
    if (!create(agents, topology)) {                 \
        if (!m_skip.empty()) GTEST_SKIP() << m_skip; \
        return;                                      \
    }

// Three responders and a silent host on one bridge: each responder once per request, with the address it
// answered from, from the unspecified address, from the bridge's address and from all interfaces (where
// each responder answers twice, once per session).
TEST_F(DiscoveryAgents, BroadcastReportsEachResponderOncePerRequest) {
    CREATE_OR_SKIP(4, AgentNetwork::Topology::Bridge);
    for (int agent = 0; agent < 3; ++agent) respond(agent);
    const std::vector<std::string> expected = {"10.77.0.2:161", "10.77.0.3:161", "10.77.0.4:161"};
    struct Case {
        SSNMPDiscovery::From from;
        const char* local;
        size_t sessions;
        int answersEach;
    };
    const Case cases[] = {
        {SSNMPDiscovery::FromAnyAddress, "0.0.0.0", 1, 1},
        {SSNMPDiscovery::FromLocalAddress, "10.77.0.1", 1, 1},
        {SSNMPDiscovery::FromAllInterfaces, "0.0.0.0", 2, 2},
    };
    int answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        SSNMPDiscovery discovery;
        ASSERT_EQ(discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4), SSNMPRes::SUCCESS);
        discovery.setLocalAddress(Address(c.local));
        ASSERT_EQ(discovery.open(V2c(AgentCredentials::kCommunity, 300, 0), c.from), SSNMPRes::SUCCESS);
        EXPECT_EQ(discovery.sessions().size(), c.sessions);
        BroadcastFunctor functor;
        EXPECT_EQ(discover(discovery, functor), expected);
        answered += c.answersEach;
        for (int agent = 0; agent < 3; ++agent) EXPECT_EQ(m_responders[agent]->received(), answered);
        if (c.from == SSNMPDiscovery::FromLocalAddress) {
            for (const RecordedHost& host : functor.hosts) EXPECT_EQ(host.local, "10.77.0.1");
        }
    }
    EXPECT_TRUE(logged("SSNMPDiscovery::sendAsync: sending PDU to 255.255.255.255 on 10.77.0.1"));
}

// A client on two networks: all interfaces reach both, the unspecified address only the default route's.
TEST_F(DiscoveryAgents, AllInterfacesReachEveryNetwork) {
    CREATE_OR_SKIP(2, AgentNetwork::Topology::Links);
    respond(0);
    respond(1);
    const struct {
        SSNMPDiscovery::From from;
        std::vector<std::string> found;
    } cases[] = {
        {SSNMPDiscovery::FromAllInterfaces, {"10.77.0.2:161", "10.77.1.2:161"}},
        {SSNMPDiscovery::FromAnyAddress, {"10.77.0.2:161"}},
    };
    for (const auto& c : cases) {
        SSNMPDiscovery discovery;
        discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4);
        ASSERT_EQ(discovery.open(V2c(AgentCredentials::kCommunity, 300, 0), c.from), SSNMPRes::SUCCESS);
        BroadcastFunctor functor;
        EXPECT_EQ(discover(discovery, functor), c.found);
    }
}

// Replies that are no answer of a neighbour: a sender outside the link's subnets, another request id, no
// SNMP at all. Only the sound responder is reported, and the foreign sender never sees the community again.
TEST_F(DiscoveryAgents, HostileBroadcastRepliesAreDropped) {
    CREATE_OR_SKIP(2, AgentNetwork::Topology::Bridge);
    ASSERT_EQ(m_network.runInAgent(1, "ip addr add 10.99.0.5/24 dev va1"), 0);
    respond(0);
    ScriptedResponder* hostile = respond(1, Reply::FromOtherAddress, "10.99.0.5");
    for (Reply reply :
         {Reply::FromOtherAddress, Reply::WrongRequestId, Reply::Malformed, Reply::NotAResponse}) {
        SCOPED_TRACE(static_cast<int>(reply));
        hostile->setReply(reply);
        SSNMPDiscovery discovery;
        discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4);
        ASSERT_EQ(discovery.open(V2c(AgentCredentials::kCommunity, 300, 0), SSNMPDiscovery::FromAnyAddress),
                  SSNMPRes::SUCCESS);
        BroadcastFunctor functor;
        EXPECT_EQ(discover(discovery, functor), (std::vector<std::string>{"10.77.0.2:161"}));
    }
    EXPECT_TRUE(logged("SDiscoveryCallback: reply from 10.99.0.5:"));
}

// A stop ends the request at the first responder; a new request reports again.
TEST_F(DiscoveryAgents, FunctorStopsItsRequest) {
    CREATE_OR_SKIP(3, AgentNetwork::Topology::Bridge);
    for (int agent = 0; agent < 3; ++agent) respond(agent);
    SSNMPDiscovery discovery;
    discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4);
    ASSERT_EQ(discovery.open(V2c(AgentCredentials::kCommunity, 300, 0), SSNMPDiscovery::FromAllInterfaces),
              SSNMPRes::SUCCESS);
    BroadcastFunctor stopping(true);
    EXPECT_EQ(discover(discovery, stopping).size(), 1u);
    EXPECT_EQ(discover(discovery, stopping).size(), 2u);  // one more, under the second request
    EXPECT_TRUE(logged("SSNMPDiscovery::SDiscoveryCallback: stopping discovery"));
}

// snmpd agents answer the all-nodes multicast from their link-local addresses, one of them having no
// other IPv6 address: each is reported with its zone, and a query to the reported endpoint reaches it.
TEST_F(DiscoveryAgents, MulticastReportsLinkLocalResponders) {
    CREATE_OR_SKIP(3, AgentNetwork::Topology::Bridge);
    for (int agent = 0; agent < 3; ++agent)
        ASSERT_EQ(m_network.startSnmpd(agent, StandardAgentConfig("agent" + std::to_string(agent))), "");
    ASSERT_EQ(m_network.runInAgent(2, "ip -6 addr del " + m_network.link(2).agentIPv6 + "/112 dev va2"), 0);
    std::vector<std::string> expected;
    for (int agent = 0; agent < 3; ++agent)
        expected.push_back("[" + m_network.link(agent).agentLinkLocalWithZone() + "]:161");
    for (SSNMPDiscovery::From from : {SSNMPDiscovery::FromAnyAddress, SSNMPDiscovery::FromAllInterfaces}) {
        SCOPED_TRACE(static_cast<int>(from));
        SSNMPDiscovery discovery;
        discovery.setProtocol(SSNMPDiscovery::ProtocolIPv6);
        ASSERT_EQ(discovery.open(V2c(AgentCredentials::kCommunity, 300, 0), from), SSNMPRes::SUCCESS);
        BroadcastFunctor functor;
        ASSERT_EQ(discover(discovery, functor), expected) << m_network.snmpdLog(0);
        for (const RecordedHost& host : functor.hosts) EXPECT_EQ(host.linkLocal, host.remote);
    }
    for (int agent = 0; agent < 3; ++agent) {
        SSNMPSession session;
        ASSERT_EQ(session.open(V2c(AgentCredentials::kCommunity, 300, 1),
                               Endpoint(m_network.link(agent).agentLinkLocalWithZone().c_str(), 161),
                               NetSDK::SEndpoint(), false),
                  SSNMPRes::SUCCESS);
        SSNMPPDU response;
        ASSERT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response), SSNMPRes::SUCCESS);
        EXPECT_EQ(std::string(response.getValue(Oid(kSysName)).toDisplayString().c_str()),
                  "agent" + std::to_string(agent));
    }
}

// A range over the bridge's subnet with snmpd on some addresses, IPv4 and IPv6.
TEST_F(DiscoveryAgents, RangeFindsTheAgentsOfASubnet) {
    CREATE_OR_SKIP(3, AgentNetwork::Topology::Bridge);
    ASSERT_EQ(m_network.startSnmpd(0, StandardAgentConfig("agent0")), "");
    ASSERT_EQ(m_network.startSnmpd(2, StandardAgentConfig("agent2")), "");
    const struct {
        const char* first;
        const char* last;
        std::vector<std::string> found;
    } cases[] = {
        {"10.77.0.0", "10.77.0.15", {"10.77.0.2:161", "10.77.0.4:161"}},
        {"fd77::0:2", "fd77::0:5", {"[fd77::2]:161", "[fd77::4]:161"}},
        // link-local answers are reported with their zone, not under a global address of the link
        {"fe80::77:0:2%br0", "fe80::77:0:4%br0", {"[fe80::77:0:2%br0]:161", "[fe80::77:0:4%br0]:161"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        SSNMPReactor reactor;
        SSNMPDiscoveryByIPRange sweep;
        RangeFunctor functor;
        ASSERT_EQ(sweep.open(V2c(AgentCredentials::kCommunity, 200, 0),
                             NetSDK::SIPAddressRange(Address(c.first), Address(c.last)), Probe(), functor),
                  SSNMPRes::SUCCESS);
        EXPECT_LE(RunSweep(sweep, reactor, nullptr, 8000), SSNMPDiscoveryByIPRange::kMaxHostsInFlight);
        EXPECT_FALSE(sweep.hasUnprocessedHosts());
        EXPECT_EQ(Sorted(functor.remotes()), c.found);
    }
}

// Settings from a store: v2c with the stored community, for a broadcast (which needs the broadcast flag
// the store does not hold) and for a sweep.
class StoredV2c : public SSNMPConfigStorage {
public:
    int getVersion() override { return 2; }
    SSNMPRes::E loadSettings(SSNMPv1SessionSettings&) override { return SSNMPRes::UNKNOWN; }
    SSNMPRes::E loadSettings(SSNMPv2cSessionSettings& settings) override {
        settings.community = "stored-community";
        return SSNMPRes::SUCCESS;
    }
    SSNMPRes::E loadSettings(SSNMPv3USMSessionSettings&) override { return SSNMPRes::UNKNOWN; }
    SSNMPRes::E saveSettings(const SSNMPv1SessionSettings&) override { return SSNMPRes::UNKNOWN; }
};

TEST_F(DiscoveryAgents, StoredSettingsServeBroadcastAndSweep) {
    CREATE_OR_SKIP(2, AgentNetwork::Topology::Bridge);
    ScriptedResponder* first = respond(0);
    respond(1);
    const SSharedPtr<SSNMPConfigStorage> store(new StoredV2c());
    SSNMPDiscovery discovery;
    discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4);
    ASSERT_EQ(discovery.open(store, SSNMPDiscovery::FromAnyAddress), SSNMPRes::SUCCESS);
    BroadcastFunctor functor;
    EXPECT_EQ(discover(discovery, functor), (std::vector<std::string>{"10.77.0.2:161", "10.77.0.3:161"}));
    EXPECT_EQ(first->lastCommunity(), "stored-community");

    SSNMPReactor reactor;
    SSNMPDiscoveryByIPRange sweep;
    RangeFunctor found;
    ASSERT_EQ(sweep.open(store, NetSDK::SIPAddressRange(Address("10.77.0.2"), Address("10.77.0.3")), Probe(),
                         found),
              SSNMPRes::SUCCESS);
    RunSweep(sweep, reactor, nullptr);
    EXPECT_FALSE(sweep.hasUnprocessedHosts());
    EXPECT_EQ(Sorted(found.remotes()), (std::vector<std::string>{"10.77.0.2:161", "10.77.0.3:161"}));
}

}  // namespace
