// Address values, endpoints and ranges.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/NetSDK/SIPAddressRange.h"

using namespace KestrinFramework;
using namespace KestrinFramework::NetSDK;

namespace {

// Pins down how addresses, endpoints and address ranges are built, parsed, printed, compared and
// stepped. Most tests turn text into an address with Parse and back with Text, so expectations
// read as plain address text and depend on both directions working. Parse reports a failure
// without stopping the test, which then goes on with whatever the address holds. Where a call
// should fail, the output is often preset to a recognisable value, to show whether it was written.
// The zone tests rely on interface index 1 being named lo.
SIPAddress Parse(const char* text) {
    SIPAddress address(SNet::IPv6);
    EXPECT_TRUE(SIPAddress::FromString(text, address)) << text;
    return address;
}

// Copies into a std::string so that comparisons go by content. The scope is printed unless asked
// otherwise, so a lost or changed scope fails the comparison too.
std::string Text(const SIPAddress& address, bool withScope = true) {
    return address.toString(withScope).c_str();
}

TEST(IPAddress, ConstructionAndHalves) {
    // The low half comes first, then the high half, then the scope: 1 and 0xFF02000000000000 give
    // ff02::1.
    const SIPAddress multicast(1, 0xFF02000000000000ull, 5);
    EXPECT_EQ("ff02::1%5", Text(multicast));
    EXPECT_EQ("ff02::1", Text(multicast, false));
    uint64_t low = 0, high = 0;
    ASSERT_TRUE(multicast.getIPv6(low, high));
    EXPECT_EQ(1u, low);
    EXPECT_EQ(0xFF02000000000000ull, high);

    // The integer is in host order with the first octet on top: 0x7F is 127 and the last byte is
    // 1.
    const SIPAddress v4(0x7F000001u);
    EXPECT_EQ("127.0.0.1", Text(v4));
    EXPECT_EQ(AF_INET, v4.af());
    EXPECT_EQ(4u, v4.rawLength());
    // Presetting the halves shows that a refused getIPv6 leaves the low half as it was.
    low = high = 7;
    EXPECT_FALSE(v4.getIPv6(low, high));
    EXPECT_EQ(7u, low);

    EXPECT_EQ("::1", Text(SIPAddress::Loopback(SNet::IPv6)));
    EXPECT_EQ("127.0.0.1", Text(SIPAddress::Loopback(SNet::IPv4)));
    EXPECT_EQ("255.255.255.255", Text(SIPAddress::Broadcast()));
    EXPECT_EQ("::", Text(SIPAddress(SNet::IPv6)));

    SIPAddress scoped = v4;
    // Scopes belong to IPv6, so an IPv4 address refuses one and keeps 0.
    EXPECT_FALSE(scoped.setScopeId(3));
    EXPECT_EQ(0u, scoped.scopeId());
}

TEST(IPAddress, DirectedBroadcast) {
    SIPAddress out;
    // The host bits, those clear in the mask, are set: .20 under a last mask byte of 0 becomes
    // .255.
    ASSERT_TRUE(SIPAddress::Broadcast(Parse("192.168.1.20"), Parse("255.255.255.0"), out));
    EXPECT_EQ("192.168.1.255", Text(out));
    out = SIPAddress(0x01020304u);
    EXPECT_FALSE(SIPAddress::Broadcast(Parse("fe80::1"), Parse("255.255.255.0"), out));
    EXPECT_EQ("1.2.3.4", Text(out));
}

TEST(IPAddress, FromRawTakesOnlyAddressLengths) {
    const unsigned char bytes[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    SIPAddress out(0x01020304u);
    // Length 8 is neither an IPv4 nor an IPv6 address. The next call has a valid IPv4 length but
    // is refused for its nonzero scope.
    EXPECT_FALSE(SIPAddress::FromRaw(bytes, 8, out));
    EXPECT_FALSE(SIPAddress::FromRaw(bytes, 4, 2, out));
    EXPECT_EQ("1.2.3.4", Text(out));
    ASSERT_TRUE(SIPAddress::FromRaw(bytes, 4, out));
    EXPECT_EQ("32.1.13.184", Text(out));
    ASSERT_TRUE(SIPAddress::FromRaw(bytes, 16, 7, out));
    EXPECT_EQ("2001:db8::9%7", Text(out));
    EXPECT_EQ(7u, out.scopeId());
}

// The flags are independent and several can hold at once, so a row lists the answer of each
// predicate instead of a single class.
struct ClassCase {
    const char* text;
    bool unspecified, broadcast, loopback, multicast, unicast, linkLocal, siteLocal, compatible, mapped;
};

TEST(IPAddress, Classification) {
    const ClassCase cases[] = {
        // text              unspec bcast  loop   mcast  ucast  link   site   compat mapped
        {"0.0.0.0", true, false, false, false, false, false, false, true, true},
        {"255.255.255.255", false, true, false, false, false, false, false, true, true},
        {"127.8.9.10", false, false, true, false, true, false, false, true, true},
        {"224.0.0.1", false, false, false, true, false, false, false, true, true},
        {"239.255.255.255", false, false, false, true, false, false, false, true, true},
        {"240.0.0.1", false, false, false, false, true, false, false, true, true},
        {"169.254.3.4", false, false, false, false, true, true, false, true, true},
        {"10.1.2.3", false, false, false, false, true, false, true, true, true},
        {"172.31.255.255", false, false, false, false, true, false, true, true, true},
        {"172.32.0.0", false, false, false, false, true, false, false, true, true},
        {"172.15.0.0", false, false, false, false, true, false, false, true, true},
        {"192.168.0.1", false, false, false, false, true, false, true, true, true},
        {"::", true, false, false, false, false, false, false, false, false},
        {"::1", false, false, true, false, true, false, false, false, false},
        {"::2", false, false, false, false, true, false, false, true, false},
        {"::1.2.3.4", false, false, false, false, true, false, false, true, false},
        {"::ffff:10.0.0.1", false, false, false, false, true, false, false, false, true},
        {"ff02::1", false, false, false, true, false, false, false, false, false},
        {"fe80::1", false, false, false, false, true, true, false, false, false},
        {"febf::1", false, false, false, false, true, true, false, false, false},
        {"fec0::1", false, false, false, false, true, false, true, false, false},
        {"feff::1", false, false, false, false, true, false, true, false, false},
        {"1::1", false, false, false, false, true, false, false, false, false},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.text);
        const SIPAddress a = Parse(c.text);
        EXPECT_EQ(c.unspecified, a.isUnspecified());
        EXPECT_EQ(c.broadcast, a.isBroadcast());
        EXPECT_EQ(c.loopback, a.isLoopback());
        EXPECT_EQ(c.multicast, a.isMulticast());
        EXPECT_EQ(c.unicast, a.isUnicast());
        EXPECT_EQ(c.linkLocal, a.isLinkLocal());
        EXPECT_EQ(c.siteLocal, a.isSiteLocal());
        EXPECT_EQ(c.compatible, a.isIPv4Compatible());
        EXPECT_EQ(c.mapped, a.isIPv4Mapped());
    }
}

TEST(IPAddress, Ipv4Conversions) {
    uint32_t value = 0;
    // Both the mapped and the compatible form keep the IPv4 address in the last four bytes, which
    // come out in host order.
    ASSERT_TRUE(Parse("::ffff:10.0.0.1").toIPv4(value));
    EXPECT_EQ(0x0A000001u, value);
    ASSERT_TRUE(Parse("::10.0.0.2").toIPv4(value));
    EXPECT_EQ(0x0A000002u, value);
    value = 5;
    // ::1 is loopback, not a compatible address, so it does not turn into 0.0.0.1. The 5 shows
    // that a refused conversion writes nothing.
    EXPECT_FALSE(Parse("::1").toIPv4(value));
    EXPECT_FALSE(Parse("2001:db8::1").toIPv4(value));
    EXPECT_EQ(5u, value);

    SIPAddress out;
    ASSERT_TRUE(Parse("::ffff:10.0.0.1").toIPv4(out));
    EXPECT_EQ(SIPAddress(0x0A000001u), out);
    ASSERT_TRUE(Parse("1.2.3.4").toIPv4Compatible(out));
    EXPECT_EQ("::1.2.3.4", Text(out));
    ASSERT_TRUE(Parse("1.2.3.4").toIPv4Mapped(out));
    EXPECT_EQ("::ffff:1.2.3.4", Text(out));
    // Converting to mapped accepts an address that is mapped already and returns it unchanged.
    ASSERT_TRUE(Parse("::ffff:1.2.3.4").toIPv4Mapped(out));
    EXPECT_EQ("::ffff:1.2.3.4", Text(out));
    out = SIPAddress(0x01010101u);
    // Neither form converts straight into the other, although both hold an IPv4 address. A caller
    // has to go through toIPv4 first.
    EXPECT_FALSE(Parse("::ffff:1.2.3.4").toIPv4Compatible(out));
    EXPECT_FALSE(Parse("::1.2.3.4").toIPv4Mapped(out));
    EXPECT_EQ("1.1.1.1", Text(out));
}

TEST(IPAddress, StickTakesThePrefixAndKeepsTheRest) {
    SIPAddress linkLocal = Parse("fe80::1:2:3:4%9");
    // The first 64 bits come from the argument, here 2001:db8:a:b. The last 64 bits and the scope
    // stay with the target, so 1:2:3:4 and %9 survive and the argument's ::99 and %3 are dropped.
    ASSERT_TRUE(linkLocal.stickIPv6Address(Parse("2001:db8:a:b::99%3")));
    EXPECT_EQ("2001:db8:a:b:1:2:3:4%9", Text(linkLocal));
    SIPAddress v4 = Parse("1.2.3.4");
    // Both sides have to be IPv6. A mismatch on either side is refused, and the target keeps its
    // value.
    EXPECT_FALSE(linkLocal.stickIPv6Address(v4));
    EXPECT_FALSE(v4.stickIPv6Address(linkLocal));
    EXPECT_EQ("2001:db8:a:b:1:2:3:4%9", Text(linkLocal));

    SIPAddress a = Parse("1.2.3.4"), b = Parse("2001:db8::5%2");
    // The two addresses differ in family and scope, so this shows that swap exchanges those along
    // with the bytes.
    a.swap(b);
    EXPECT_EQ("2001:db8::5%2", Text(a));
    EXPECT_EQ("1.2.3.4", Text(b));
}

TEST(IPAddress, OrderFamiliesBytesThenScope) {
    std::vector<SIPAddress> sorted = {Parse("255.255.255.255"), Parse("::"),
                                      Parse("2001:db8::1%2"),   Parse("2001:db8::1%1"),
                                      Parse("10.0.0.1"),        Parse("9.255.255.255"),
                                      Parse("::ffff:0.0.0.0"),  Parse("2001:db8::1%10")};
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> texts;
    // Comparing texts makes a failure list the addresses in readable form.
    for (const SIPAddress& a : sorted) texts.push_back(Text(a));
    const std::vector<std::string> expected = {
        "9.255.255.255",  "10.0.0.1",      "255.255.255.255", "::",
        "::ffff:0.0.0.0", "2001:db8::1%1", "2001:db8::1%2",   "2001:db8::1%10"};
    EXPECT_EQ(expected, texts);

    const SIPAddress a = Parse("2001:db8::1%1"), b = Parse("2001:db8::1%2");
    EXPECT_TRUE(a != b);
    // These addresses differ in scope alone. The operators are checked together because each has
    // to agree with the others for sorting to work.
    EXPECT_TRUE(a < b && a <= b && b > a && b >= a);
    EXPECT_FALSE(a == b || a > b || b < a);
    EXPECT_TRUE(a <= a && a >= a && a == a);
    // The bytes after an IPv4 address's first four take no part.
    EXPECT_EQ(SIPAddress(0x0A000001u), Parse("10.0.0.1"));
    // The family takes part in equality even when neither address was given a value.
    EXPECT_NE(SIPAddress(SNet::IPv4), SIPAddress(SNet::IPv6));
}

TEST(IPAddress, ParseForms) {
    // Brackets have to come in pairs, and a % needs something after it. A zone name that cannot be
    // resolved is not an error, though: the address is accepted with scope 0 and prints without a
    // zone. Numeric zones are kept for any IPv6 address, as 2001:db8::1%17 shows.
    const struct {
        const char* text;
        const char* printed;  // null: rejected
        uint32_t scope;
    } cases[] = {
        {"1.2.3.4", "1.2.3.4", 0},
        {"::ffff:1.2.3.4", "::ffff:1.2.3.4", 0},
        {"[2001:db8::1]", "2001:db8::1", 0},
        {"fe80::1%1", "fe80::1%lo", 1},
        {"[fe80::1%lo]", "fe80::1%lo", 1},
        {"[2001:db8::1%3]", "2001:db8::1%3", 3},
        {"2001:db8::1%17", "2001:db8::1%17", 17},
        {"fe80::1%no-such-interface", "fe80::1", 0},
        {"2001:db8::1%eth0", "2001:db8::1", 0},
        {"[::1", nullptr, 0},
        {"::1]", nullptr, 0},
        {"[]", nullptr, 0},
        {"[", nullptr, 0},
        {"fe80::1%", nullptr, 0},
        {"[fe80::1%]", nullptr, 0},
        {"%eth0", nullptr, 0},
        {"01.2.3.4", nullptr, 0},
        {"1.2.3", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SIPAddress out(0x05060708u);
        const bool parsed = SIPAddress::FromString(c.text, out);
        EXPECT_EQ(c.printed != nullptr, parsed);
        if (c.printed == nullptr) {
            EXPECT_EQ("5.6.7.8", Text(out));
            continue;
        }
        EXPECT_EQ(c.printed, Text(out));
        EXPECT_EQ(c.scope, out.scopeId());
    }
}

// Naming a family narrows what is accepted: valid text of the other family is refused, not
// converted. Brackets are still allowed for IPv6.
TEST(IPAddress, ParseOneFamilyOnly) {
    SIPAddress out;
    EXPECT_TRUE(SIPAddress::FromString("1.2.3.4", SNet::IPv4, out));
    EXPECT_FALSE(SIPAddress::FromString("::1", SNet::IPv4, out));
    EXPECT_FALSE(SIPAddress::FromString("1.2.3.4", SNet::IPv6, out));
    EXPECT_TRUE(SIPAddress::FromString("[::1]", SNet::IPv6, out));
    EXPECT_EQ("::1", Text(out));
}

TEST(IPAddress, Ipv6ParseWritesAsItGoes) {
    in6_addr out;
    // This overload fills the raw structure directly, so after a failure the outputs may have
    // changed. The address before the empty zone is already stored when the parse fails, while the
    // scope still holds 99.
    std::memset(&out, 0xA5, sizeof(out));
    uint32_t scope = 99;
    EXPECT_FALSE(SIPAddress::FromString("fe80::7%", out, scope));
    EXPECT_EQ("fe80::7", std::string(SIPAddress::ToString(out, 0, false).c_str()));
    EXPECT_EQ(99u, scope);
    // Without a % the scope is set to 0 even though the address text is refused, so a caller
    // cannot count on the old scope after a failure.
    EXPECT_FALSE(SIPAddress::FromString("zz", out, scope));
    EXPECT_EQ(0u, scope);
}

TEST(IPAddress, ZoneTextIsNumericOutsideLinkLocal) {
    // Index 1 is the loopback interface, which every network namespace has.
    EXPECT_EQ("2001:db8::1%1", Text(Parse("2001:db8::1%1")));
    // A link-local scope is printed as an interface name when the index has one, so %1 comes back
    // as %lo.
    EXPECT_EQ("fe80::1%lo", Text(Parse("fe80::1%1")));
    EXPECT_EQ(1u, Parse("fe80::1%lo").scopeId());
    // A name is looked up for link-local addresses only. Here lo exists, yet the scope stays 0.
    EXPECT_EQ(0u, Parse("2001:db8::1%lo").scopeId());
    // An index without an interface name falls back to its number.
    EXPECT_EQ("fe80::1%4000000", Text(Parse("fe80::1%4000000")));
    in6_addr a = {};
    a.s6_addr[0] = 0xfe;
    a.s6_addr[1] = 0x80;
    // The numeric fallback prints the index as a signed value, so 0xFFFFFFFF appears as -1.
    EXPECT_EQ("fe80::%-1", std::string(SIPAddress::ToString(a, 0xFFFFFFFFu, true).c_str()));
    EXPECT_EQ("fe80::", std::string(SIPAddress::ToString(a, 3, false).c_str()));
}

TEST(Endpoint, BuildPrintAndCompare) {
    // Port 0 is left out of the text. With a port, an IPv6 address gets brackets, so that the
    // port's colon cannot be taken for part of the address.
    EXPECT_EQ("127.0.0.1", std::string(SEndpoint(SIPAddress(0x7F000001u), 0).toString().c_str()));
    EXPECT_EQ("127.0.0.1:80", std::string(SEndpoint(SIPAddress(0x7F000001u), 80).toString().c_str()));
    EXPECT_EQ("[fe80::1%lo]:161", std::string(SEndpoint(Parse("fe80::1%1"), 161).toString().c_str()));
    // Given only a port and a family, the endpoint uses the unspecified address, as for a
    // listening socket.
    EXPECT_EQ("[::]:65535", std::string(SEndpoint(65535, SNet::IPv6).toString().c_str()));
    EXPECT_EQ("0.0.0.0:9400", std::string(SEndpoint(9400, SNet::IPv4).toString().c_str()));

    const SEndpoint v6(Parse("2001:db8::5%4"), 9400);
    // raw() gives a socket address laid out for the family, 28 bytes for IPv6 and 16 for IPv4,
    // with the port in network order. The casts read it back field by field.
    const sockaddr_in6* raw = reinterpret_cast<const sockaddr_in6*>(v6.raw());
    EXPECT_EQ(28u, v6.rawLength());
    EXPECT_EQ(AF_INET6, raw->sin6_family);
    EXPECT_EQ(htons(9400), raw->sin6_port);
    EXPECT_EQ(4u, raw->sin6_scope_id);
    EXPECT_EQ(0u, raw->sin6_flowinfo);
    EXPECT_EQ(Parse("2001:db8::5%4"), v6.address());
    EXPECT_EQ(9400, v6.port());

    const SEndpoint v4(Parse("10.0.0.1"), 161);
    const sockaddr_in* raw4 = reinterpret_cast<const sockaddr_in*>(v4.raw());
    EXPECT_EQ(16u, v4.rawLength());
    EXPECT_EQ(AF_INET, raw4->sin_family);
    EXPECT_EQ(htonl(0x0A000001), raw4->sin_addr.s_addr);
    // The padding has to be zero as well, so no leftover bytes end up in the structure.
    for (unsigned char zero : raw4->sin_zero) EXPECT_EQ(0, zero);

    // An IPv4-mapped IPv6 address stays IPv6 in an endpoint.
    EXPECT_EQ(SNet::IPv6, SEndpoint(Parse("::ffff:1.2.3.4"), 1).family());

    const SEndpoint lowPort(Parse("10.0.0.1"), 5), highPort(Parse("10.0.0.1"), 6);
    EXPECT_TRUE(lowPort < highPort);
    EXPECT_TRUE(SEndpoint(Parse("10.0.0.1"), 9) < SEndpoint(Parse("10.0.0.2"), 1));
    EXPECT_TRUE(SEndpoint(Parse("255.255.255.255"), 9) < SEndpoint(Parse("::"), 1));
    EXPECT_TRUE(SEndpoint(Parse("fe80::1%1"), 5) < SEndpoint(Parse("fe80::1%2"), 5));
    EXPECT_TRUE(lowPort == SEndpoint(Parse("10.0.0.1"), 5));
    EXPECT_TRUE(lowPort != highPort && lowPort <= highPort && highPort >= lowPort && highPort > lowPort);

    SEndpoint a = lowPort, b = v6;
    // Swapping an IPv4 with an IPv6 endpoint has to exchange the length along with the contents.
    a.swap(b);
    EXPECT_EQ(v6, a);
    EXPECT_EQ(lowPort, b);
}

TEST(Endpoint, FromRawChecksFamilyAgainstLength) {
    sockaddr_in6 v6 = {};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(7);
    v6.sin6_scope_id = 3;
    v6.sin6_addr.s6_addr[15] = 1;
    sockaddr_in v4 = {};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(8);
    v4.sin_addr.s_addr = htonl(0x7F000001);
    const SEndpoint untouched(Parse("1.1.1.1"), 1);
    SEndpoint out = untouched;
    // The length has to fit the family named in the structure. For the IPv4 structure the refusal
    // has to come before any copy, as it holds only 16 bytes while 28 are announced.
    EXPECT_FALSE(SEndpoint::FromRaw(reinterpret_cast<sockaddr*>(&v6), 16, out));
    EXPECT_FALSE(SEndpoint::FromRaw(reinterpret_cast<sockaddr*>(&v4), 28, out));
    // The length is right for IPv4 here, so this refusal is due to the family alone.
    sockaddr_in unix4 = v4;
    unix4.sin_family = AF_UNIX;
    EXPECT_FALSE(SEndpoint::FromRaw(reinterpret_cast<sockaddr*>(&unix4), 16, out));
    // One check covers the three refusals above: none of them wrote to the output.
    EXPECT_EQ(untouched, out);
    ASSERT_TRUE(SEndpoint::FromRaw(reinterpret_cast<sockaddr*>(&v6), 28, out));
    EXPECT_EQ(SEndpoint(SIPAddress(1, 0, 3), 7), out);
    ASSERT_TRUE(SEndpoint::FromRaw(reinterpret_cast<sockaddr*>(&v4), 16, out));
    EXPECT_EQ("127.0.0.1:8", std::string(out.toString().c_str()));
}

// Collects the visited addresses as text. The limit stops a walk that misses its end, which could
// otherwise run through the whole address space. Forward and reverse iterators share one type, so
// this serves both directions.
std::vector<std::string> Walk(SIPAddressRange::const_iterator from, SIPAddressRange::const_iterator to,
                              size_t limit) {
    std::vector<std::string> texts;
    for (; from != to && texts.size() < limit; ++from) texts.push_back(Text(*from));
    return texts;
}

TEST(AddressRange, WalksBothWays) {
    // Both bounds belong to the range, so .1 to .3 gives three addresses.
    const SIPAddressRange range(Parse("10.0.0.1"), Parse("10.0.0.3"));
    ASSERT_TRUE(range.isValid());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}),
              Walk(range.begin(), range.end(), 10));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.3", "10.0.0.2", "10.0.0.1"}),
              Walk(range.rbegin(), range.rend(), 10));

    // Stepping treats the address as one number, so .255 carries into the next octet.
    const SIPAddressRange carry(Parse("10.0.0.255"), Parse("10.0.1.0"));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.255", "10.0.1.0"}), Walk(carry.begin(), carry.end(), 10));

    // The third address needs a carry from the low 64 bits into the high 64. The scope is kept
    // along the way.
    const SIPAddressRange v6(Parse("2001:db8::ffff:ffff:ffff:fffe%2"), Parse("2001:db8:0:1::%2"));
    ASSERT_TRUE(v6.isValid());
    EXPECT_EQ((std::vector<std::string>{"2001:db8::ffff:ffff:ffff:fffe%2", "2001:db8::ffff:ffff:ffff:ffff%2",
                                        "2001:db8:0:1::%2"}),
              Walk(v6.begin(), v6.end(), 10));

    SIPAddressRange::const_iterator it = range.begin();
    // Post-increment returns the old position, so before stays on .1 while it moves to .2.
    SIPAddressRange::const_iterator before = it++;
    EXPECT_EQ("10.0.0.1", Text(*before));
    EXPECT_EQ("10.0.0.2", std::string(it->toString(false).c_str()));
    EXPECT_TRUE(before < it);
    // The direction takes no part in comparisons.
    EXPECT_TRUE(SIPAddressRange::const_iterator(Parse("1.2.3.4"), true) ==
                SIPAddressRange::const_iterator(Parse("1.2.3.4"), false));
}

TEST(AddressRange, SteppingWrapsAtTheEndsOfTheSpace) {
    // A one-address range: end() is its successor, rend() its predecessor.
    const struct {
        const char* address;
        const char* next;
        const char* previous;
    } cases[] = {
        {"255.255.255.255", "0.0.0.0", "255.255.255.254"},
        {"0.0.0.0", "0.0.0.1", "255.255.255.255"},
        {"::ffff:ffff:ffff:ffff", "0:0:0:1::", "::ffff:ffff:ffff:fffe"},
        {"0:0:0:1::", "::1:0:0:0:1", "::ffff:ffff:ffff:ffff"},
        {"::%7", "::1%7", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%7"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%7", "::%7", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe%7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const SIPAddressRange one(Parse(c.address), Parse(c.address));
        ASSERT_TRUE(one.isValid());
        EXPECT_EQ(c.next, Text(*one.end()));
        EXPECT_EQ(c.previous, Text(*one.rend()));
        // The limit of 3 is above the one address expected, so an overrun would show as extra
        // entries.
        EXPECT_EQ((std::vector<std::string>{Text(Parse(c.address))}), Walk(one.begin(), one.end(), 3));
    }
    const SIPAddressRange whole(Parse("0.0.0.0"), Parse("255.255.255.255"));
    EXPECT_TRUE(whole.isValid());
    EXPECT_TRUE(whole.begin() == whole.end());
}

TEST(AddressRange, Validity) {
    // A default range is invalid even though its first address reads as 0.0.0.0.
    EXPECT_FALSE(SIPAddressRange().isValid());
    EXPECT_EQ("0.0.0.0", Text(SIPAddressRange().first()));
    EXPECT_FALSE(SIPAddressRange(Parse("10.0.0.3"), Parse("10.0.0.1")).isValid());
    // Both bounds need the same family, and a mapped IPv6 address does not count as IPv4. For IPv6
    // the scopes have to match too, even when the address bytes are in order.
    EXPECT_FALSE(SIPAddressRange(Parse("10.0.0.1"), Parse("::ffff:10.0.0.2")).isValid());
    EXPECT_FALSE(SIPAddressRange(Parse("fe80::1%1"), Parse("fe80::2%2")).isValid());
    EXPECT_FALSE(SIPAddressRange(Parse("fe80::1%2"), Parse("fe80::1%1")).isValid());
    EXPECT_TRUE(SIPAddressRange(Parse("fe80::1%2"), Parse("fe80::1%2")).isValid());
    const SIPAddressRange range(Parse("10.0.0.1"), Parse("10.0.0.9"));
    EXPECT_EQ("10.0.0.1", Text(range.first()));
    EXPECT_EQ("10.0.0.9", Text(range.last()));
}

}  // namespace
