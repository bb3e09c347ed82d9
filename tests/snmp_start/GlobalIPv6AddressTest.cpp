/*
 * Checks the search that picks the global IPv6 address of one network interface from a list of
 * addresses. All cases run against one fixed list and differ only in the interface index. A hit
 * must return the address with its scope, and a miss must return false and leave the output alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/Inner/GlobalIPv6Address.h"

using namespace KestrinFramework;
using NetSDK::SIPAddress;
using NetSDK::SNetInterface;

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
SNetInterface Entry(const char* text, uint32_t index) {
    SNetInterface entry;
    EXPECT_TRUE(SIPAddress::FromString(TKFString<char>(text), entry.address)) << text;
    entry.interfaceIndex = index;
    return entry;
}

TEST(GlobalIPv6Address, FirstNonLinkLocalAddressOfTheInterface) {
    const std::vector<SNetInterface> interfaces = {
        Entry("192.168.1.5", 3),    // IPv4 entries are never the answer
        Entry("2001:db8::9", 2),    // another interface
        Entry("fe80::1%3", 3),      // link-local
        Entry("febf::2%3", 3),      // still inside fe80::/10
        Entry("2001:db8::1%3", 3),  // the answer, with its scope
        Entry("2001:db8::2", 3),    // a later global one
        Entry("fec0::7", 4),        // site-local is not link-local
        Entry("fe80::4%5", 5),
    };
    // Index 5 has only a link-local entry; 0 and 9 are not in the list.
    const struct {
        unsigned int index;
        const char* expected;  // null: none
    } cases[] = {
        {3, "2001:db8::1%3"}, {2, "2001:db8::9"}, {4, "fec0::7"}, {5, nullptr}, {0, nullptr}, {9, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("interface " + std::to_string(c.index));
        // Starts as an IPv4 address, which no case expects, so a write on a miss would show.
        SIPAddress out = SIPAddress::Loopback(NetSDK::SNet::IPv4);
        const SIPAddress before = out;
        const bool found = SNMPSDK2::Inner::GetGlobalIPv6Address(interfaces, c.index, out);
        if (c.expected == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_EQ(out, before);
            continue;
        }
        ASSERT_TRUE(found);
        SIPAddress want;
        ASSERT_TRUE(SIPAddress::FromString(TKFString<char>(c.expected), want));
        EXPECT_EQ(out, want);
        // Compared separately, so the scope is checked even if equality ignores it.
        EXPECT_EQ(out.scopeId(), want.scopeId());
    }
}

}  // namespace
