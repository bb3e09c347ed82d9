// Which broadcast responders are kept and how they are reported, and the broadcast discovery's states.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/Inner/DiscoveryResponder.h"
#include "snmp_discovery/DiscoveryTestSupport.h"

using namespace SnmpTest;

namespace {

NetSDK::SNetInterface Entry(const char* address, const char* netmask, uint32_t index) {
    NetSDK::SNetInterface entry;
    entry.address = Address(address);
    entry.netmask = Address(netmask);
    entry.interfaceIndex = index;
    return entry;
}

// Two links: index 2 with 192.168.1.5/24 and 2001:db8:1:2::10/64, index 3 with 10.0.0.7/8; and loopback.
std::vector<NetSDK::SNetInterface> Interfaces() {
    // The IPv4 entries have index 0, so an IPv4 sender can be matched by address and netmask
    // alone. In IPv6 the index ties the addresses of one link together: fe80::1%2 and
    // 2001:db8:1:2::10 both have 2.
    return {Entry("127.0.0.1", "255.0.0.0", 0),
            Entry("192.168.1.5", "255.255.255.0", 0),
            Entry("10.0.0.7", "255.0.0.0", 0),
            Entry("::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 1),
            Entry("fe80::1%2", "ffff:ffff:ffff:ffff::", 2),
            Entry("2001:db8:1:2::10", "ffff:ffff:ffff:ffff::", 2),
            Entry("fe80::3%3", "ffff:ffff:ffff:ffff::", 3)};
}

TEST(ResponderRules, SenderMustBeOnTheLinkOfTheReceivingSession) {
    struct Case {
        const char* sender;
        const char* local;
        bool kept;
    };
    const Case cases[] = {
        {"192.168.1.77", "0.0.0.0", true},
        {"10.200.3.4", "0.0.0.0", true},
        {"172.16.0.1", "0.0.0.0", false},  // on no local subnet
        {"192.168.1.77", "192.168.1.5", true},
        {"10.200.3.4", "192.168.1.5", false},  // another interface's subnet
        {"192.168.2.1", "192.168.1.5", false},
        {"fe80::99%2", "::", true},
        {"fe80::99%9", "::", false},  // no such interface
        {"fe80::99", "::", false},    // no zone: cannot say where it came from
        {"fe80::99%2", "fe80::1%2", true},
        {"fe80::99%3", "fe80::1%2", false},
        {"2001:db8:1:2::77", "::", true},
        {"2001:db8:1:2::77", "fe80::1%2", true},
        {"2001:db8:1:2::77", "fe80::3%3", false},
        {"2001:db8:9::1", "::", false},
    };
    const std::vector<NetSDK::SNetInterface> interfaces = Interfaces();
    for (const Case& c : cases) {
        EXPECT_EQ(Inner::IsSenderOnLink(Address(c.sender), Address(c.local), interfaces), c.kept)
            << c.sender << " on " << c.local;
    }
    // Without interfaces there is no subnet to match, so even the wildcard session drops a sender
    // it would otherwise keep.
    EXPECT_FALSE(Inner::IsSenderOnLink(Address("192.168.1.77"), Address("0.0.0.0"), {}));
}

// A link-local responder is reported as it answered, zone included, never under a guessed global address.
TEST(ResponderRules, HostIsTheEndpointThatAnswered) {
    const SSNMPHost linkLocal =
        Inner::MakeDiscoveredHost(Endpoint("fe80::21a:2bff:fe3c:4d5e%1", 161), Address("fe80::1%1"));
    // The zone prints as the interface name while scopeId keeps the number; on Linux index 1 is
    // the loopback interface.
    EXPECT_EQ(std::string(linkLocal.m_remote_endpoint.toString().c_str()),
              "[fe80::21a:2bff:fe3c:4d5e%lo]:161");
    EXPECT_EQ(linkLocal.m_remote_endpoint.address().scopeId(), 1u);
    EXPECT_EQ(linkLocal.m_link_local_endpoint, linkLocal.m_remote_endpoint);
    EXPECT_EQ(linkLocal.m_local_address, Address("fe80::1%1"));

    const SSNMPHost global = Inner::MakeDiscoveredHost(Endpoint("2001:db8::5", 1161), Address("::"));
    EXPECT_EQ(std::string(global.m_remote_endpoint.toString().c_str()), "[2001:db8::5]:1161");
    EXPECT_EQ(std::string(global.m_link_local_endpoint.toString().c_str()), "[::]");
    const SSNMPHost v4 = Inner::MakeDiscoveredHost(Endpoint("10.0.0.9", 161), Address("10.0.0.7"));
    EXPECT_EQ(std::string(v4.m_link_local_endpoint.toString().c_str()), "0.0.0.0");
}

// The request's host set: one entry per device, whatever the port or the receiving session.
TEST(ResponderRules, HostOrderMergesOneDeviceSeenTwice) {
    std::set<SSNMPHost> hosts;
    // The set merges two hosts when neither sorts before the other, and second is false when
    // insert found such an entry.
    const auto add = [&](const char* sender, unsigned short port, const char* local) {
        return hosts.insert(Inner::MakeDiscoveredHost(Endpoint(sender, port), Address(local))).second;
    };
    EXPECT_TRUE(add("10.0.0.9", 161, "0.0.0.0"));
    EXPECT_FALSE(add("10.0.0.9", 1161, "10.0.0.7"));
    EXPECT_TRUE(add("10.0.0.10", 161, "0.0.0.0"));
    EXPECT_TRUE(add("fe80::9%2", 161, "::"));
    EXPECT_FALSE(add("fe80::9%2", 161, "fe80::1%2"));
    EXPECT_TRUE(add("fe80::9%3", 161, "::"));  // the same address on another link is another device
    EXPECT_TRUE(add("2001:db8::9", 161, "::"));
    EXPECT_EQ(hosts.size(), 5u);
}

TEST(BroadcastDiscoveryStates, SettersSendAndProtocolChecks) {
    SSNMPDiscovery discovery;
    BroadcastFunctor functor;
    EXPECT_EQ(discovery.sendAsync(Probe(), functor), SSNMPRes::MISUSE);
    // The setter takes a value that is no known protocol; it is open that refuses it. The failed
    // opens leave the discovery closed, so the setters still work afterwards.
    EXPECT_EQ(discovery.setProtocol(static_cast<SSNMPDiscovery::Protocol>(3)), SSNMPRes::SUCCESS);
    EXPECT_EQ(discovery.open(V2c("c"), SSNMPDiscovery::FromAnyAddress), SSNMPRes::UNKNOWN);
    EXPECT_EQ(discovery.open(V2c("c"), SSNMPDiscovery::FromAllInterfaces), SSNMPRes::UNKNOWN);
    EXPECT_FALSE(discovery.isOpened());
    EXPECT_TRUE(discovery.sessions().empty());
    // From one local address the protocol plays no part.
    ASSERT_EQ(discovery.setLocalAddress(Address("127.0.0.1")), SSNMPRes::SUCCESS);
    ASSERT_EQ(discovery.open(V2c("c"), SSNMPDiscovery::FromLocalAddress), SSNMPRes::SUCCESS);
    ASSERT_EQ(discovery.sessions().size(), 1u);
    // An IPv4 local address sends to the limited broadcast address. IPv6 has no broadcast, so the
    // ::1 session below goes to the all-nodes multicast group ff02::1 and isBroadcast is false.
    EXPECT_EQ(std::string(discovery.sessions()[0]->getRemoteEndpoint().toString().c_str()),
              "255.255.255.255");
    EXPECT_TRUE(discovery.sessions()[0]->isBroadcast());
    EXPECT_EQ(discovery.setProtocol(SSNMPDiscovery::ProtocolIPv4), SSNMPRes::MISUSE);
    EXPECT_EQ(discovery.setLocalPort(1), SSNMPRes::MISUSE);
    EXPECT_EQ(discovery.setRemotePort(1), SSNMPRes::MISUSE);
    EXPECT_EQ(discovery.setLocalAddress(Address("::1")), SSNMPRes::MISUSE);
    EXPECT_EQ(discovery.open(V2c("c"), SSNMPDiscovery::FromAnyAddress), SSNMPRes::MISUSE);
    // Closing drops the sessions and unlocks the settings: the same setLocalAddress call that was
    // misuse a moment ago succeeds next.
    discovery.close();
    EXPECT_FALSE(discovery.isOpened());
    EXPECT_TRUE(discovery.sessions().empty());
    ASSERT_EQ(discovery.setLocalAddress(Address("::1")), SSNMPRes::SUCCESS);
    ASSERT_EQ(discovery.open(V2c("c"), SSNMPDiscovery::FromLocalAddress), SSNMPRes::SUCCESS);
    ASSERT_EQ(discovery.sessions().size(), 1u);
    EXPECT_EQ(std::string(discovery.sessions()[0]->getRemoteEndpoint().toString().c_str()), "[ff02::1]");
    EXPECT_FALSE(discovery.sessions()[0]->isBroadcast());
}

}  // namespace
