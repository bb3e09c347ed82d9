// Broadcast, multicast and range searches in network namespaces: real snmpd agents of every kind for
// the range search, scripted responders for broadcasts (snmpd cannot answer one) and hostile replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/DiscoverySDK/SNetDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"
#include "logger/LogFileFixture.h"
#include "netdisc/AgentKinds.h"
#include "snmp_agent/AgentNetwork.h"
#include "snmp_agent/ScriptedResponder.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK;
using namespace NetDiscTest;
using Common::Net::SNetDeviceInfo;
using SnmpTest::AgentCredentials;

namespace {

NetSDK::SIPAddressRange Range(const std::string& first, const std::string& last) {
    NetSDK::SIPAddress a, b;
    NetSDK::SIPAddress::FromString(TKFString<char>(first.c_str()), a);
    NetSDK::SIPAddress::FromString(TKFString<char>(last.c_str()), b);
    return NetSDK::SIPAddressRange(a, b);
}

std::vector<std::string> Names(const std::vector<SNetDeviceInfo>& devices) {
    std::vector<std::string> names;
    for (const SNetDeviceInfo& d : devices) names.push_back(S(d.systemName));
    std::sort(names.begin(), names.end());
    return names;
}

// Four agents of the four kinds on one bridge: 10.77.0.2 to 10.77.0.5; .6 and .7 are silent.
class RangeSearch : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        const std::string why = m_network.create(4, SnmpTest::AgentNetwork::Topology::Bridge);
        if (why.rfind("unshare", 0) == 0) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        for (int agent = 0; agent < 4; ++agent) ASSERT_EQ(StartAgent(m_network, agent), "");
    }
    NetSDK::SIPAddressRange range() const { return Range(m_network.link(0).agentIPv4, "10.77.0.7"); }
    std::vector<unsigned int> getNexts() const {
        std::vector<unsigned int> counts;
        for (int agent = 0; agent < 4; ++agent)
            counts.push_back(GetNextsTaken(m_network.link(agent).agentIPv4));
        return counts;
    }

    SnmpTest::AgentNetwork m_network;
};

TEST_F(RangeSearch, ExactlyTheConformingRecordsInAsFewPdusAsAsked) {
    std::vector<SNetDeviceInfo> devices;
    SNetDiscovery scanners(DiscoverScanner, AgentCredentials::kCommunity);
    scanners.setAsyncRequestTimeout(kPatientTimeoutMs);
    std::vector<unsigned int> before = getNexts();
    scanners.getDevicesByIPRange(devices, range(), true, kAllFields);
    std::vector<unsigned int> after = getNexts();
    ASSERT_EQ(devices.size(), 1u);
    ExpectScannerRecord(devices[0], m_network.link(Scanner).agentIPv4);
    EXPECT_EQ(S(devices[0].localIpAddress), "");  // a unicast probe has no receiving interface to name
    // Probe, one GETNEXT for every object and the first interface, one for the next row; an agent
    // without printer status gets the probe only.
    const unsigned int expected[] = {3, 3, 1, 3};
    for (int agent = 0; agent < 4; ++agent) EXPECT_EQ(after[agent] - before[agent], expected[agent]) << agent;

    // The backend's choice: any device or scanner, its fill mask; the vector is appended to.
    SNetDiscovery backend(DiscoverAnyDevice | DiscoverScanner, AgentCredentials::kCommunity);
    backend.setAsyncRequestTimeout(kPatientTimeoutMs);
    before = getNexts();
    backend.getDevicesByIPRange(devices, range(), true, kBackendMask);
    after = getNexts();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(Names(std::vector<SNetDeviceInfo>(devices.begin() + 1, devices.end())),
              (std::vector<std::string>{"agent0", "agent1"}));
    const unsigned int backendExpected[] = {2, 2, 1, 2};
    for (int agent = 0; agent < 4; ++agent)
        EXPECT_EQ(after[agent] - before[agent], backendExpected[agent]) << agent;
    EXPECT_TRUE(Logged(logText(), "DiscoverySDK DiscoveryFunctor: not a printer"));
    for (const std::string& line : logLines())
        if (line.find(AgentCredentials::kCommunity) != std::string::npos) {
            EXPECT_EQ(line.rfind("TRACE", 0), 0u) << line;
        }
}

TEST_F(RangeSearch, VersionsTemplatesAndCancel) {
    SSNMPv3Credentials credentials;
    credentials.userName = AgentCredentials::kAuthUser;
    credentials.securityLevel = SSNMPv3Credentials::AuthNoPriv;
    credentials.authPassphrase = AgentCredentials::kAuthPassphrase;
    SNetDiscovery v3(DiscoverScanner, credentials);
    std::vector<SNetDeviceInfo> devices;
    v3.getDevicesByIPRange(devices, range(), true, kAllFields);
    ASSERT_EQ(devices.size(), 1u);
    ExpectScannerRecord(devices[0], m_network.link(Scanner).agentIPv4);

    // Templates compare texts exactly.
    SNetDiscovery any(DiscoverAll, AgentCredentials::kCommunity);
    any.setSNMPVersion(SNetDiscovery::SNMPv2c);
    SNetDeviceInfo wanted;
    wanted.modelName = "LP 10";
    ASSERT_TRUE(any.findDeviceByIPRange(wanted, range(), kBackendMask));
    EXPECT_EQ(S(wanted.systemName), "agent1");
    SNetDeviceInfo lowerCase;
    lowerCase.modelName = "lp 10";
    EXPECT_FALSE(any.findDeviceByIPRange(lowerCase, range(), kBackendMask));
    EXPECT_TRUE(lowerCase.systemName.isEmpty());

    // A cancel during a long sweep ends it within one step.
    ElapsedCancel cancel(300);
    any.setCancelCallback(&cancel, 100);
    const auto start = std::chrono::steady_clock::now();
    devices.clear();
    any.getDevicesByIPRange(devices, Range("10.77.0.6", "10.77.0.254"), true, kBackendMask);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 300 + 100 + 300);
    EXPECT_TRUE(devices.empty());
}

// Scripted responders on the wildcard address of port 161 in the agents' namespaces answer the
// broadcast and the host queries alike, binding every OID asked to "scripted".
class BroadcastSearch : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        const std::string why = m_network.create(3, SnmpTest::AgentNetwork::Topology::Bridge);
        if (why.rfind("unshare", 0) == 0) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
    }
    // One responder per agent on the wildcard address of that family.
    void startResponders(const char* wildcard) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(m_network.inAgentNamespace(
                i, [&] { m_responders.emplace_back(new SnmpTest::ScriptedResponder(wildcard, "", 161)); }));
            ASSERT_TRUE(m_responders.back()->ok());
        }
    }
    std::vector<std::string> addresses(const std::vector<SNetDeviceInfo>& devices) const {
        std::vector<std::string> out;
        for (const SNetDeviceInfo& d : devices) out.push_back(S(d.ipAddress));
        std::sort(out.begin(), out.end());
        return out;
    }

    SnmpTest::AgentNetwork m_network;
    std::vector<std::unique_ptr<SnmpTest::ScriptedResponder>> m_responders;
};

TEST_F(BroadcastSearch, EveryResponderIsQueriedOnce) {
    startResponders("0.0.0.0");
    const std::vector<std::string> agents = {m_network.link(0).agentIPv4, m_network.link(1).agentIPv4,
                                             m_network.link(2).agentIPv4};
    SNetDiscovery discovery(DiscoverAll, "site", SNetDiscovery::ProtocolIPv4);
    discovery.setLocalPort(SNMPSDK2::SSNMPSession::kDiscoveryLocalPort);
    std::vector<int> before;
    const auto received = [&](size_t i) { return m_responders[i]->received() - before[i]; };
    const auto mark = [&] {
        before.clear();
        for (auto& responder : m_responders) before.push_back(responder->received());
    };

    // Fill mask 0: addresses only, no query; the responders see the probes alone (every discovery
    // session keeps trying until its time-out).
    std::vector<SNetDeviceInfo> devices;
    mark();
    discovery.getDevices(devices, true, 0);
    EXPECT_EQ(addresses(devices), agents);
    const int probes = received(0);
    EXPECT_GE(probes, 1);

    mark();
    discovery.getDevices(devices, true, FillSysName);
    ASSERT_EQ(devices.size(), 6u);  // appended to the first pass's
    devices.erase(devices.begin(), devices.begin() + 3);
    ASSERT_EQ(addresses(devices), agents);
    for (const SNetDeviceInfo& d : devices) {
        EXPECT_EQ(S(d.systemName), "scripted");
        EXPECT_FALSE(d.localIpAddress.isEmpty());
    }
    for (size_t i = 0; i < m_responders.size(); ++i) {
        EXPECT_EQ(received(i), probes + 1);  // one query each
        EXPECT_EQ(m_responders[i]->lastCommunity(), "site");
    }

    // A device ID that names nothing conforms to no kind.
    devices.clear();
    discovery.getDevices(devices, true, kBackendMask);
    EXPECT_TRUE(devices.empty());

    // SNMPv3 cannot broadcast: nothing is sent and the vector stays as it was.
    SSNMPv3Credentials credentials;
    SNetDiscovery v3(credentials);
    devices.resize(1);
    mark();
    v3.getDevices(devices, true, FillSysName);
    EXPECT_EQ(devices.size(), 1u);
    EXPECT_TRUE(
        Logged(logText(), "[ERROR] SNetDiscovery::getDevices: SNMPv3 does not support broadcast discovery"));
    for (size_t i = 0; i < m_responders.size(); ++i) EXPECT_EQ(received(i), 0);
}

TEST_F(BroadcastSearch, HostileRespondersAndAStoppingFunctor) {
    using SnmpTest::Reply;
    startResponders("0.0.0.0");
    m_responders[0]->setReply(Reply::Malformed);
    m_responders[1]->setReply(Reply::GenErr);  // the probe's error status: no printer
    SNetDiscovery discovery(DiscoverAll, "site", SNetDiscovery::ProtocolIPv4);
    std::vector<SNetDeviceInfo> devices;
    const auto start = std::chrono::steady_clock::now();
    discovery.getDevices(devices, true, FillSysName | FillMacAddress);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(S(devices[0].ipAddress), m_network.link(2).agentIPv4);
    // Refused after the probes: one query fewer than the good responder got.
    EXPECT_EQ(m_responders[1]->received(), m_responders[2]->received() - 1);

    // A functor that stops at the first device: the search says so, and nobody else is reported.
    m_responders[0]->setReply(Reply::Normal);
    m_responders[1]->setReply(Reply::Normal);
    StopAtFirst stop;
    EXPECT_TRUE(discovery.findDevice(stop, FillSysName));
    EXPECT_EQ(stop.calls, 1);
}

TEST_F(BroadcastSearch, MulticastFindsIPv6Responders) {
    startResponders("::");
    SNetDiscovery discovery(DiscoverAll, "site", SNetDiscovery::ProtocolIPv6);
    std::vector<SNetDeviceInfo> devices;
    discovery.getDevices(devices, true, FillSysName);
    ASSERT_EQ(devices.size(), 3u);
    for (const SNetDeviceInfo& d : devices) {
        EXPECT_EQ(S(d.systemName), "scripted");
        EXPECT_FALSE(d.ipAddress.isEmpty());
        EXPECT_EQ(S(d.secondIpAddress).rfind("fe80::", 0), 0u) << S(d.secondIpAddress);
    }
}

}  // namespace

namespace {

// More printers than may be queried at once: the rest wait their turn and are all reported.
TEST(BroadcastQueue, TwelvePrintersAreAllQueried) {
    SnmpTest::AgentNetwork network;
    const std::string why = network.create(12, SnmpTest::AgentNetwork::Topology::Bridge);
    if (why.rfind("unshare", 0) == 0) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    std::vector<std::unique_ptr<SnmpTest::ScriptedResponder>> responders;
    for (int i = 0; i < network.agentCount(); ++i) {
        ASSERT_TRUE(network.inAgentNamespace(
            i, [&] { responders.emplace_back(new SnmpTest::ScriptedResponder("0.0.0.0", "", 161)); }));
        ASSERT_TRUE(responders.back()->ok());
        responders.back()->setDelayMs(50);
    }
    SNetDiscovery discovery(DiscoverAll, "site", SNetDiscovery::ProtocolIPv4);
    std::vector<SNetDeviceInfo> devices;
    discovery.getDevices(devices, true, FillSysName);
    EXPECT_EQ(devices.size(), 12u);
    std::vector<std::string> got, want;
    for (const SNetDeviceInfo& d : devices) got.push_back(S(d.ipAddress));
    for (int i = 0; i < network.agentCount(); ++i) want.push_back(network.link(i).agentIPv4);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

}  // namespace
