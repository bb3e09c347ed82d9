// The framework's own address text grammars, checked against glibc where the two agree.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "Cmn/NetSDK/SNet.h"

using KestrinFramework::NetSDK::SNet;

namespace {

// Tests SNet's text parsers and printers for IPv4 and IPv6. Two tables list inputs with expected
// results, and each is used twice: once against those results, and once against glibc for the
// inputs both should treat alike. The parsers take narrow and wide text, so table inputs are
// widened character by character, which is enough for their ASCII content. The printers are
// checked on fixed groups, then on random addresses that have to match glibc and survive being
// read back.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

// One input with its verdict under both grammars. A single value is enough because the two agree
// on the result wherever both accept the text.
struct V4Case {
    const char* text;
    bool strictOk;
    bool classicOk;
    const char* value;  // dotted result where accepted
};

const V4Case kV4Cases[] = {
    {"192.168.0.1", true, true, "192.168.0.1"},
    {"10.0.0.09", true, true, "10.0.0.9"},
    {"1.2.3.4 trailing text", true, true, "1.2.3.4"},
    {"1.2.3.4\tx", true, true, "1.2.3.4"},
    {"0.0.0.0", true, true, "0.0.0.0"},
    {"255.255.255.255", true, true, "255.255.255.255"},
    {"1.2.3", false, true, "1.2.0.3"},
    {"01.2.3.4", false, true, "1.2.3.4"},
    {"0x1.2.3.4", false, true, "1.2.3.4"},
    {"1.2.3.256", false, false, nullptr},
    {"1.2.3.4.5", false, false, nullptr},
    {"127.1", false, true, "127.0.0.1"},
    {"0x7f.1", false, true, "127.0.0.1"},
    {"010.0.0.1", false, true, "8.0.0.1"},
    {"3232235521", false, true, "192.168.0.1"},
    {"4294967295", false, true, "255.255.255.255"},
    {"1.16777215", false, true, "1.255.255.255"},
    {"1.2.65535", false, true, "1.2.255.255"},
    {"08.0.0.1", false, false, nullptr},
    {"1.2.3.4x", false, false, nullptr},
    {".1.2.3", false, false, nullptr},
    {"1..2.3", false, false, nullptr},
    {"1.2.3.", false, false, nullptr},
    {"", false, false, nullptr},
    {" 1.2.3.4", false, false, nullptr},
    {"-1.2.3.4", false, false, nullptr},
    {"1.16777216", false, false, nullptr},
    {"1.2.65536", false, false, nullptr},
    {"256.1", false, false, nullptr},
    // Values that would wrap a 32-bit accumulator around to a small number.
    {"1.2.3.4294967297", false, false, nullptr},
    {"4294967296", false, false, nullptr},
    {"4294967297.1", false, false, nullptr},
    {"0x100000001", false, false, nullptr},
    {"040000000001", false, false, nullptr},
    {"1.2.3.99999999999999999999", false, false, nullptr},
};

TEST(AddressText, Ipv4StrictAndClassicGrammars) {
    for (const V4Case& c : kV4Cases) {
        SCOPED_TRACE(c.text);
        const std::wstring wide = Widen(c.text);
        for (int strict = 0; strict < 2; ++strict) {
            const bool expected = strict ? c.strictOk : c.classicOk;
            in_addr narrowOut, wideOut;
            // A recognisable pattern in the output shows whether a refused parse wrote anything.
            narrowOut.s_addr = wideOut.s_addr = 0xA5A5A5A5u;
            EXPECT_EQ(expected, SNet::inet_pton4(strict != 0, c.text, narrowOut)) << "strict " << strict;
            EXPECT_EQ(expected, SNet::inet_pton4(strict != 0, wide.c_str(), wideOut))
                << "wide, strict " << strict;
            if (expected) {
                char text[INET_ADDRSTRLEN];
                // The result is printed by glibc, so a fault in the framework's own printer cannot
                // hide one in the parser.
                EXPECT_STREQ(c.value, inet_ntop(AF_INET, &narrowOut, text, sizeof(text)));
                EXPECT_EQ(narrowOut.s_addr, wideOut.s_addr);
            } else {
                EXPECT_EQ(0xA5A5A5A5u, narrowOut.s_addr) << "written on failure";
            }
        }
    }
}

// glibc's inet_aton reads the same classic forms, except that it takes "09" for a bad octal part.
TEST(AddressText, ClassicIpv4AgreesWithInetAton) {
    for (const V4Case& c : kV4Cases) {
        if (std::strstr(c.text, "09") != nullptr) continue;
        SCOPED_TRACE(c.text);
        in_addr ours, theirs;
        const bool accepted = SNet::inet_pton4(false, c.text, ours);
        // inet_aton reports success as nonzero. The outputs are compared only after both sides
        // accept, since a refused parse leaves them without a meaningful value.
        EXPECT_EQ(accepted, inet_aton(c.text, &theirs) != 0);
        if (accepted) {
            EXPECT_EQ(theirs.s_addr, ours.s_addr);
        }
    }
}

// One IPv6 input. A null canonical text doubles as the expected refusal.
struct V6Case {
    const char* text;
    const char* canonical;  // glibc's text of the parsed address, null when rejected
};

const V6Case kV6Cases[] = {
    {"::", "::"},
    {"::1", "::1"},
    {"1::", "1::"},
    {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
    {"1:2:3:4:5:6::7", "1:2:3:4:5:6:0:7"},
    {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
    {"0001:0002::00000003", "1:2::3"},
    {"FE80::ABCD", "fe80::abcd"},
    {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
    {"::1.2.3.4", "::1.2.3.4"},
    {":1", nullptr},
    {"1:", nullptr},
    {"1:::2", nullptr},
    {"1::2::3", nullptr},
    {"1:2:3:4:5:6:7:8:9", nullptr},
    {"1:2:3:4:5:6:7::8", nullptr},
    {"1:2:3:4:5:6:7", nullptr},
    {"", nullptr},
    {"10000::", nullptr},
    {"0x1::", nullptr},
    {"::g", nullptr},
    {"::1%eth0", nullptr},
    {"[::1]", nullptr},
    {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
    {"::1.2.3", nullptr},
    {"::01.2.3.4", nullptr},
    {"::1.2.3.256", nullptr},
    // Digits are checked one by one, so a long group cannot wrap around.
    {"::1000000000000001", nullptr},
};

TEST(AddressText, Ipv6Grammar) {
    for (const V6Case& c : kV6Cases) {
        SCOPED_TRACE(c.text);
        in6_addr narrowOut, wideOut;
        std::memset(&narrowOut, 0xA5, sizeof(narrowOut));
        wideOut = narrowOut;
        const bool expected = c.canonical != nullptr;
        EXPECT_EQ(expected, SNet::inet_pton6(c.text, narrowOut));
        EXPECT_EQ(expected, SNet::inet_pton6(Widen(c.text).c_str(), wideOut));
        if (expected) {
            char text[INET6_ADDRSTRLEN];
            EXPECT_STREQ(c.canonical, inet_ntop(AF_INET6, &narrowOut, text, sizeof(text)));
            EXPECT_EQ(0, std::memcmp(&narrowOut, &wideOut, sizeof(narrowOut)));
        } else {
            // The first byte stands for the whole address: it still has to hold the fill pattern
            // after a refusal.
            EXPECT_EQ(0xA5, narrowOut.s6_addr[0]) << "written on failure";
        }
    }
}

bool HasLeadingZeroPart(const char* text) {
    for (const char* p = text; *p != 0; ++p)
        if (*p == '0' && (p == text || p[-1] == '.') && p[1] != 0 && p[1] != '.') return true;
    return false;
}

// glibc's inet_pton reads the same texts, except that it refuses groups of more than four digits and,
// for IPv4, leading zeros and trailing white space.
TEST(AddressText, ParsersAgreeWithInetPton) {
    for (const V6Case& c : kV6Cases) {
        if (std::strstr(c.text, "00000") != nullptr || std::strstr(c.text, "10000") != nullptr) continue;
        SCOPED_TRACE(c.text);
        in6_addr ours, theirs;
        const bool accepted = SNet::inet_pton6(c.text, ours);
        // ASSERT stops here on a disagreement. inet_pton returns 1 only on success, so 0 for bad
        // text counts as a refusal.
        ASSERT_EQ(accepted, inet_pton(AF_INET6, c.text, &theirs) == 1);
        if (accepted) {
            EXPECT_EQ(0, std::memcmp(&ours, &theirs, sizeof(ours)));
        }
    }
    for (const V4Case& c : kV4Cases) {
        if (HasLeadingZeroPart(c.text) || std::strpbrk(c.text, " \t") != nullptr) continue;
        SCOPED_TRACE(c.text);
        in_addr ours, theirs;
        // The strict grammar is the one to compare, as inet_pton also insists on four decimal
        // parts.
        const bool accepted = SNet::inet_pton4(true, c.text, ours);
        ASSERT_EQ(accepted, inet_pton(AF_INET, c.text, &theirs) == 1);
        if (accepted) {
            EXPECT_EQ(ours.s_addr, theirs.s_addr);
        }
    }
}

// Builds an address from 16-bit groups in written order. At most eight fit into the 16 bytes, and
// any left out stay zero.
in6_addr Groups(std::initializer_list<unsigned> groups) {
    in6_addr address = {};
    int i = 0;
    for (unsigned g : groups) {
        // The high byte goes first, as in network order: 0xfe80 is stored as fe, then 80.
        address.s6_addr[2 * i] = static_cast<unsigned char>(g >> 8);
        address.s6_addr[2 * i + 1] = static_cast<unsigned char>(g);
        ++i;
    }
    return address;
}

TEST(AddressText, Ipv6OutputCompressesTheFirstLongestRun) {
    // The longest zero run is shortened, and the first one on a tie: 1:0:0:2:0:0:0:3 gives
    // 1:0:0:2::3, but two runs of two give 1::2:0:0:3:4. A single zero group stays as 0. The
    // dotted ending appears when the first five groups are zero and the sixth is 0 or ffff; a 1 in
    // the fifth prevents it.
    const struct {
        in6_addr address;
        const char* text;
    } cases[] = {
        {Groups({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
        {Groups({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {Groups({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
        {Groups({0, 0, 0, 0, 0, 0xffff, 0x0102, 0x0304}), "::ffff:1.2.3.4"},
        {Groups({0, 0, 0, 0, 0, 0, 0x0102, 0x0304}), "::1.2.3.4"},
        {Groups({1, 0, 0, 2, 0, 0, 0, 3}), "1:0:0:2::3"},
        {Groups({1, 0, 0, 2, 0, 0, 3, 4}), "1::2:0:0:3:4"},
        {Groups({1, 0, 2, 3, 4, 5, 6, 7}), "1:0:2:3:4:5:6:7"},
        {Groups({0xfe80, 0, 0, 0, 0xABCD, 0, 0, 0}), "fe80::abcd:0:0:0"},
        {Groups({0, 0, 0, 0, 1, 0xffff, 0x0102, 0x0304}), "::1:ffff:102:304"},
        {Groups({0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff}),
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        // The filler would make a missing terminator show up as stray characters in the
        // comparison.
        std::memset(buffer, 'x', sizeof(buffer));
        // The return value is the longest possible length, 45, even for "::". Callers have to find
        // the real length from the terminator.
        EXPECT_EQ(45u, SNet::inet_ntop6(c.address, buffer));
        EXPECT_STREQ(c.text, buffer);
    }
}

TEST(AddressText, Ipv4OutputReturnsTheLongestLength) {
    in_addr address;
    address.s_addr = htonl(0x0A000001);
    char buffer[16];
    EXPECT_EQ(15u, SNet::inet_ntop4(address, buffer));
    EXPECT_STREQ("10.0.0.1", buffer);
}

// Random addresses with many zero groups, printed by both and read back by ours. glibc also writes
// ::a.b.c.d for seven leading zero groups, which ours writes as hexadecimal: those are left out.
TEST(AddressText, Ipv6RoundTripAgreesWithGlibc) {
    // The fixed seed repeats the same addresses on each run, so a failure can be reproduced.
    std::mt19937 random(20261227);
    for (int n = 0; n < 20000; ++n) {
        in6_addr address;
        for (int g = 0; g < 8; ++g) {
            // About two groups in three are zero, which makes several competing zero runs common
            // in one address.
            const unsigned value = random() % 3 == 0 ? static_cast<unsigned>(random() & 0xFFFF) : 0;
            address.s6_addr[2 * g] = static_cast<unsigned char>(value >> 8);
            address.s6_addr[2 * g + 1] = static_cast<unsigned char>(value);
        }
        // Sets the sixth group to ffff in about one address in eight. Purely random values would
        // hardly ever produce the mapped form.
        if (random() % 8 == 0) address.s6_addr[10] = address.s6_addr[11] = 0xFF;
        char ours[64], theirs[INET6_ADDRSTRLEN];
        SNet::inet_ntop6(address, ours);
        inet_ntop(AF_INET6, &address, theirs, sizeof(theirs));
        bool sevenZeroGroups = true;
        // Fourteen zero bytes are the first seven groups. The last group may hold anything.
        for (int i = 0; i < 14; ++i) sevenZeroGroups = sevenZeroGroups && address.s6_addr[i] == 0;
        if (!sevenZeroGroups) {
            ASSERT_STREQ(theirs, ours);
        }
        in6_addr back;
        // Reading back applies to every address, including those left out of the comparison with
        // glibc.
        ASSERT_TRUE(SNet::inet_pton6(ours, back)) << ours;
        ASSERT_EQ(0, std::memcmp(&address, &back, sizeof(back))) << ours;
    }
}

}  // namespace
