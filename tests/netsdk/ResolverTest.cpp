// The resolver against a name service of the test's own: a private mount namespace binds its own
// hosts, services and nsswitch.conf files, and a private network namespace keeps every lookup local.
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Cmn/NetSDK/SResolver.h"
#include "netsdk/PrivateNamesTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::NetSDK;

namespace {

struct NameFiles {
    static constexpr const char* kHosts =
        "127.0.0.1 localhost\n"
        "10.0.0.2 multi\n"
        "10.0.0.1 multi\n"
        "fe80::1 multi\n"
        "2001:db8::7 six\n";
    static constexpr const char* kServices =
        "snmp 161/udp\n"
        "snmp 161/tcp\n"
        "vrexscan 9400/tcp\n";
};

typedef NetTest::PrivateNamesTest<NameFiles> ResolverTest;

// Any value other than TCP and UDP prints as "any".
std::string Protocol(SNet::Protocol protocol) {
    return protocol == SNet::TCP ? "tcp" : protocol == SNet::UDP ? "udp" : "any";
}

std::vector<std::string> Texts(const std::vector<SHostEntry>& entries) {
    std::vector<std::string> texts;
    for (const SHostEntry& e : entries)
        texts.push_back(std::string(e.endpoint.toString().c_str()) + " " + Protocol(e.protocol));
    return texts;
}

std::vector<std::string> Texts(const std::vector<SServiceEntry>& entries) {
    std::vector<std::string> texts;
    for (const SServiceEntry& e : entries)
        texts.push_back(std::to_string(e.port) + (e.family == SNet::IPv6 ? " v6 " : " v4 ") +
                        Protocol(e.protocol));
    return texts;
}

typedef std::vector<std::string> Lines;

TEST_F(ResolverTest, NumericTextIsAnsweredByTheFrameworkParsers) {
    std::vector<SHostEntry> out;
    // The same vector is passed to call after call here, so each lookup also has to replace what
    // the previous one left.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::TCP).resolveHost("192.168.1.10", out));
    EXPECT_EQ(Lines{"192.168.1.10 tcp"}, Texts(out));
    // The system's parser knows neither brackets nor a numeric zone on a global address.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::ANY_PROTOCOL).resolveHost("[fe80::1%2]", out));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(2u, out[0].endpoint.address().scopeId());
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::UDP).resolve("[2001:db8::1%5]", "161", out));
    EXPECT_EQ(Lines{"[2001:db8::1%5]:161 udp"}, Texts(out));
    // A resolver built from a family alone leaves the protocol open, which the entry reports as
    // "any".
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::IPv4).resolve("10.0.0.1", "80", out));
    EXPECT_EQ(Lines{"10.0.0.1:80 any"}, Texts(out));
}

TEST_F(ResolverTest, NamesComeBackInEndpointOrderOnce) {
    std::vector<SHostEntry> out;
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::ANY_PROTOCOL).resolveHost("multi", out));
    // The system reports each address for several socket types.
    EXPECT_EQ((Lines{"10.0.0.1 any", "10.0.0.2 any", "[fe80::1] any"}), Texts(out));
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::TCP).resolveHost("multi", out));
    EXPECT_EQ((Lines{"10.0.0.1 tcp", "10.0.0.2 tcp", "[fe80::1] tcp"}), Texts(out));
    // The family filter removes both IPv4 addresses of "multi" and leaves the link-local one.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::IPv6, SNet::UDP).resolveHost("multi", out));
    EXPECT_EQ(Lines{"[fe80::1] udp"}, Texts(out));

    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::UDP).resolve("multi", "snmp", out));
    EXPECT_EQ((Lines{"10.0.0.1:161 udp", "10.0.0.2:161 udp", "[fe80::1]:161 udp"}), Texts(out));
    // A numeric host with a service name still asks the system, for the service.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::TCP).resolve("10.0.0.9", "vrexscan", out));
    EXPECT_EQ(Lines{"10.0.0.9:9400 tcp"}, Texts(out));
    // "0" is no numeric service: the system reads it.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::IPv4, SNet::TCP).resolve("multi", "0", out));
    EXPECT_EQ((Lines{"10.0.0.1 tcp", "10.0.0.2 tcp"}), Texts(out));

    SHostEntry single;
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::ANY_PROTOCOL).resolveHostSingle("multi", single));
    EXPECT_EQ("10.0.0.1", std::string(single.endpoint.toString().c_str()));
    // A host name with a numeric service: the name comes from the hosts file and the port straight
    // from the text.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::TCP).resolveSingle("six", "9400", single));
    EXPECT_EQ("[2001:db8::7]:9400", std::string(single.endpoint.toString().c_str()));
}

TEST_F(ResolverTest, AddressFromTextOrName) {
    SIPAddress out;
    ASSERT_TRUE(SIPAddress::FromStringWithResolve("multi", out));
    EXPECT_STREQ("10.0.0.1", out.toString(true).c_str());
    ASSERT_TRUE(SIPAddress::FromStringWithResolve("six", out));
    EXPECT_STREQ("2001:db8::7", out.toString(true).c_str());
    ASSERT_TRUE(SIPAddress::FromStringWithResolve("[::1]", out));
    EXPECT_STREQ("::1", out.toString(true).c_str());
    // A failed lookup must leave the output alone, so the ::1 of the previous call is still there.
    EXPECT_FALSE(SIPAddress::FromStringWithResolve("no-such-host", out));
    EXPECT_STREQ("::1", out.toString(true).c_str());
}

TEST_F(ResolverTest, Failures) {
    // The vector starts with two dummy entries, and is refilled before later calls, to show that a
    // failure empties it instead of leaving old results behind.
    std::vector<SHostEntry> out(2);
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, SResolver(SNet::TCP).resolveHost("no-such-host", out));
    EXPECT_TRUE(out.empty());
    out.resize(2);
    // An empty text is a caller's mistake and gives MISUSE, while a well-formed name that is not
    // found gives ADDRESS_ERROR. The same split holds for services.
    EXPECT_EQ(SNetRes::MISUSE, SResolver(SNet::TCP).resolveHost("", out));
    EXPECT_TRUE(out.empty());
    out.resize(2);
    EXPECT_EQ(SNetRes::MISUSE, SResolver(SNet::TCP).resolve("multi", "", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(SNetRes::MISUSE, SResolver(SNet::TCP).resolve("", "80", out));
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, SResolver(SNet::TCP).resolve("multi", "no-such-service", out));
    // A numeric IPv4 text on an IPv6 resolver is no numeric host; the system finds nothing either.
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, SResolver(SNet::IPv6).resolveHost("10.0.0.1", out));

    SHostEntry single;
    single.endpoint = SEndpoint(SIPAddress(0x01020304u), 5);
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, SResolver(SNet::TCP).resolveHostSingle("no-such-host", single));
    EXPECT_EQ("1.2.3.4:5", std::string(single.endpoint.toString().c_str()));
}

TEST_F(ResolverTest, Services) {
    std::vector<SServiceEntry> out;
    // A port says nothing about the family, so a resolver without one answers with an entry for
    // each, IPv4 first.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::UDP).resolveService("161", out));
    EXPECT_EQ((Lines{"161 v4 udp", "161 v6 udp"}), Texts(out));
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::IPv6, SNet::UDP).resolveService("161", out));
    EXPECT_EQ(Lines{"161 v6 udp"}, Texts(out));
    // By name, the addresses the system gives merge into one entry per family.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::UDP).resolveService("snmp", out));
    EXPECT_EQ((Lines{"161 v4 udp", "161 v6 udp"}), Texts(out));
    // The services file has "snmp" for udp and tcp, yet an open protocol gives one entry per
    // family marked "any", not one per protocol.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::ANY_PROTOCOL).resolveService("snmp", out));
    EXPECT_EQ((Lines{"161 v4 any", "161 v6 any"}), Texts(out));
    // Here the name exists for tcp alone, and the entry says so although the resolver left the
    // protocol open. A UDP resolver, next, finds nothing.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::IPv4).resolveService("vrexscan", out));
    EXPECT_EQ(Lines{"9400 v4 tcp"}, Texts(out));
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, SResolver(SNet::UDP).resolveService("vrexscan", out));
    EXPECT_EQ(SNetRes::MISUSE, SResolver(SNet::UDP).resolveService("", out));
    SServiceEntry single;
    // IPv4 comes first in the list, so that is the family the single form returns.
    ASSERT_EQ(SNetRes::SUCCESS, SResolver(SNet::UDP).resolveServiceSingle("snmp", single));
    EXPECT_EQ(161, single.port);
    EXPECT_EQ(SNet::IPv4, single.family);
}

TEST_F(ResolverTest, ReverseLookups) {
    TKFString<char> host, service;
    ASSERT_EQ(SNetRes::SUCCESS, SResolver::Resolve(SIPAddress(0x7F000001u), false, host));
    EXPECT_STREQ("localhost", host.c_str());
    ASSERT_EQ(SNetRes::SUCCESS,
              SResolver::Resolve(SEndpoint(SIPAddress(0x0A000001u), 161), true, &host, &service));
    EXPECT_STREQ("multi", host.c_str());
    EXPECT_STREQ("snmp", service.c_str());
    // A host output alone gives the port as a number; a service output alone the address as one.
    ASSERT_EQ(SNetRes::SUCCESS,
              SResolver::Resolve(SEndpoint(SIPAddress(0x0A000001u), 161), false, nullptr, &service));
    EXPECT_STREQ("snmp", service.c_str());
    ASSERT_EQ(SNetRes::SUCCESS,
              SResolver::Resolve(SEndpoint(SIPAddress(0x0A000009u), 0), false, &host, nullptr));
    EXPECT_STREQ("10.0.0.9", host.c_str());
    // With no output to fill the call has no purpose and is refused.
    EXPECT_EQ(SNetRes::MISUSE, SResolver::Resolve(SEndpoint(), false, nullptr, nullptr));

    char expected[1024] = {};
    // gethostname need not terminate a name it cuts short; the zeroed buffer and the byte held
    // back guarantee the terminator.
    ASSERT_EQ(0, gethostname(expected, sizeof(expected) - 1));
    ASSERT_EQ(SNetRes::SUCCESS, SResolver::GetHostName(host));
    EXPECT_STREQ(expected, host.c_str());
}

// A plain TEST without the fixture: translating codes needs no namespaces, so it also runs where
// the system refuses them.
TEST(ResolverResults, CodesByName) {
    // Names, services or addresses that do not exist map to ADDRESS_ERROR, bad flags to MISUSE,
    // and families or socket types the system lacks to NOT_SUPPORTED. Temporary and internal
    // failures end as UNKNOWN, and so does a code outside the list, such as 12345.
    const struct {
        int code;
        SNetRes::E result;
    } cases[] = {
        {EAI_NONAME, SNetRes::ADDRESS_ERROR},
        {EAI_NODATA, SNetRes::ADDRESS_ERROR},
        {EAI_SERVICE, SNetRes::ADDRESS_ERROR},
        {EAI_ADDRFAMILY, SNetRes::ADDRESS_ERROR},
        {EAI_BADFLAGS, SNetRes::MISUSE},
        {EAI_FAMILY, SNetRes::NOT_SUPPORTED},
        {EAI_SOCKTYPE, SNetRes::NOT_SUPPORTED},
        {EAI_AGAIN, SNetRes::UNKNOWN},
        {EAI_FAIL, SNetRes::UNKNOWN},
        {EAI_MEMORY, SNetRes::UNKNOWN},
        {EAI_SYSTEM, SNetRes::UNKNOWN},
        {EAI_OVERFLOW, SNetRes::UNKNOWN},
        {12345, SNetRes::UNKNOWN},
    };
    // The code is added to the message because a failure inside the loop would not show which row
    // it came from.
    for (const auto& c : cases) EXPECT_EQ(c.result, SResolver::TranslateResolverError(c.code)) << c.code;
}

}  // namespace
