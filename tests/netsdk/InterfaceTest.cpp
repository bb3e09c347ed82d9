// Local interfaces, zones and link-local connects, each test in a network namespace of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Cmn/NetSDK/SNetInterface.h"
#include "Cmn/NetSDK/SStreamSocket.h"
#include "netsdk/NetTestSupport.h"
#include "test_support/Unavailable.h"

using namespace KestrinFramework;
using namespace KestrinFramework::NetSDK;

namespace {

// Network state does not carry over between tests: SetUp moves the process into a new namespace
// each time, so the veth pair of one test is gone in the next and the exact list comparisons below
// hold in whatever order the tests run.
class NetNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!NetTest::EnterNewNetworkNamespace(why)) VREX_UNAVAILABLE(why);
    }
    // ASSERT_EQ needs a function returning void, and a fatal failure in it leaves only Run: the
    // caller goes on to its next command with the failure recorded.
    static void Run(const std::string& command) { ASSERT_EQ(0, NetTest::Shell(command)) << command; }

    // A veth pair va/vb with fixed addresses on va; no addresses of the kernel's own making.
    static void MakeVethPair() {
        Run("ip link add va type veth peer name vb");
        // Without this the kernel adds its own fe80:: address as soon as the link comes up, and
        // the exact counts in the tests would be off. It has to come before the "up" commands.
        Run("ip link set va addrgenmode none");
        Run("ip link set vb addrgenmode none");
        Run("ip addr add 10.9.0.1/24 dev va");
        // An address still under duplicate detection is tentative and cannot be bound yet; nodad
        // makes it usable at once.
        Run("ip -6 addr add 2001:db8:9::1/64 dev va nodad");
        Run("ip -6 addr add fe80::a/64 dev va nodad");
        Run("ip link set va up");
        // A veth end has carrier only while its peer is up too, so vb is raised although no test
        // uses it directly.
        Run("ip link set vb up");
    }
};

// The address is printed without its zone and the scope follows as a number, so a lost or unwanted
// scope shows up in a plain string comparison.
std::string Entry(const SNetInterface& entry) {
    return std::string(entry.address.toString(false).c_str()) + " " + entry.netmask.toString(false).c_str() +
           " " + std::to_string(entry.interfaceIndex) + " scope " + std::to_string(entry.address.scopeId());
}

// The parameter type picks the overload of GetLocalInterfaces that lists both families; the other
// List below takes the family as a value.
std::vector<std::string> List(SNetRes::E (*get)(std::vector<SNetInterface>&)) {
    // Three dummy entries go in first. A getter that appended instead of replacing would leave
    // them in the result and fail the comparisons.
    std::vector<SNetInterface> found(3);
    EXPECT_EQ(SNetRes::SUCCESS, get(found));
    std::vector<std::string> texts;
    for (const SNetInterface& entry : found) texts.push_back(Entry(entry));
    return texts;
}

std::vector<std::string> List(SNet::Family family) {
    std::vector<SNetInterface> found(3);
    EXPECT_EQ(SNetRes::SUCCESS, SNetInterface::GetLocalInterfaces(family, found));
    std::vector<std::string> texts;
    for (const SNetInterface& entry : found) texts.push_back(Entry(entry));
    return texts;
}

bool Contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

TEST_F(NetNamespaceTest, LoopbackOnly) {
    // IPv4 entries are expected with interface index 0, while the IPv6 one carries the real index,
    // which is 1 for lo.
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1 255.0.0.0 0 scope 0"}, List(SNet::IPv4));
    EXPECT_EQ(std::vector<std::string>{"::1 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff 1 scope 0"},
              List(SNet::IPv6));
    EXPECT_EQ((std::vector<std::string>{"127.0.0.1 255.0.0.0 0 scope 0",
                                        "::1 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff 1 scope 0"}),
              List(&SNetInterface::GetLocalInterfaces));
    // Any family value other than IPv6 asks for IPv4.
    EXPECT_EQ(List(SNet::IPv4), List(static_cast<SNet::Family>(7)));

    Run("ip link set lo down");
    // List still expects SUCCESS here: having no interface that is up is an empty answer, not an
    // error.
    EXPECT_TRUE(List(&SNetInterface::GetLocalInterfaces).empty());
}

TEST_F(NetNamespaceTest, VethAddressesComeAndGoWithTheLink) {
    MakeVethPair();
    const std::string va = std::to_string(if_nametoindex("va"));
    const std::vector<std::string> v4 = List(SNet::IPv4), v6 = List(SNet::IPv6);
    EXPECT_TRUE(Contains(v4, "10.9.0.1 255.255.255.0 0 scope 0"));
    EXPECT_TRUE(Contains(v6, "2001:db8:9::1 ffff:ffff:ffff:ffff:: " + va + " scope 0"))
        << "global: index only";
    EXPECT_TRUE(Contains(v6, "fe80::a ffff:ffff:ffff:ffff:: " + va + " scope " + va)) << "link-local: both";
    EXPECT_EQ(2u, v4.size());
    // The loopback ::1 and the two addresses on va; vb has none because of addrgenmode none.
    EXPECT_EQ(3u, v6.size());

    const std::vector<std::string> all = List(&SNetInterface::GetLocalInterfaces);
    ASSERT_EQ(5u, all.size());
    // Only IPv6 texts contain a colon, so these three checks show that the two IPv4 entries come
    // before the three IPv6 ones.
    EXPECT_EQ(std::string::npos, all[0].find(':'));
    EXPECT_EQ(std::string::npos, all[1].find(':'));
    EXPECT_NE(std::string::npos, all[2].find(':'));

    Run("ip link set va down");
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1 255.0.0.0 0 scope 0"}, List(SNet::IPv4));
    EXPECT_EQ(1u, List(SNet::IPv6).size());
}

TEST_F(NetNamespaceTest, LinkLocalZonesByNameAndNumber) {
    MakeVethPair();
    const unsigned index = if_nametoindex("va");
    SIPAddress byName, byNumber, global;
    ASSERT_TRUE(SIPAddress::FromString("fe80::a%va", byName));
    // The same zone given as a number and in brackets must parse to an equal address, and both
    // print with the interface name afterwards.
    ASSERT_TRUE(SIPAddress::FromString(("[fe80::a%" + std::to_string(index) + "]").c_str(), byNumber));
    EXPECT_EQ(index, byName.scopeId());
    EXPECT_EQ(byName, byNumber);
    EXPECT_STREQ("fe80::a%va", byNumber.toString(true).c_str());
    EXPECT_STREQ("[fe80::a%va]:161", SEndpoint(byNumber, 161).toString().c_str());
    // Outside fe80::/10 the zone is always a number.
    ASSERT_TRUE(SIPAddress::FromString("2001:db8:9::1%va", global));
    // The text is accepted, but a zone name on a global address is dropped. Only setScopeId puts a
    // zone on it, which then prints as a number.
    EXPECT_EQ(0u, global.scopeId());
    ASSERT_TRUE(global.setScopeId(index));
    EXPECT_EQ("2001:db8:9::1%" + std::to_string(index), std::string(global.toString(true).c_str()));
}

TEST_F(NetNamespaceTest, LinkLocalConnectNeedsTheZone) {
    MakeVethPair();
    const int listener = socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in6 at = {};
    at.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::a", &at.sin6_addr);
    // The kernel refuses to bind a link-local address without an interface, since fe80::a could
    // exist on any link.
    at.sin6_scope_id = if_nametoindex("va");
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)));
    ASSERT_EQ(0, listen(listener, 4));
    socklen_t length = sizeof(at);
    // The bind asked for port 0, so the port the kernel picked has to be read back. It arrives in
    // network byte order, hence ntohs below.
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length));

    SIPAddress peer;
    ASSERT_TRUE(SIPAddress::FromString("fe80::a%va", peer));
    // From here on the variable hides the socket() call, which is why the listener is made first.
    SStreamSocket socket;
    ASSERT_EQ(SNetRes::SUCCESS, socket.connect(SEndpoint(peer, ntohs(at.sin6_port)), 2000));
    SEndpoint local;
    ASSERT_EQ(SNetRes::SUCCESS, socket.getLocalEndpoint(local));
    EXPECT_EQ(if_nametoindex("va"), local.address().scopeId());
    EXPECT_TRUE(local.address().isLinkLocal());

    SStreamSocket unscoped;
    // The same address and port with the zone removed: the kernel cannot tell which link is meant,
    // so connect must fail and leave the socket closed.
    ASSERT_TRUE(peer.setScopeId(0));
    EXPECT_NE(SNetRes::SUCCESS, unscoped.connect(SEndpoint(peer, ntohs(at.sin6_port)), 2000));
    EXPECT_FALSE(unscoped.isOpened());
    close(listener);
}

}  // namespace
