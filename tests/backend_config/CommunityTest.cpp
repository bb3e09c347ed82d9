// The SNMP community of the CUPS SNMP configuration, read from the real /etc/cups/snmp.conf of a
// private mount namespace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "Cmn/SNMPSDK2/SSNMPDefaults.h"
#include "ConfigRoots.h"
#include "backend/utils/common.h"

namespace {

class CommunityTest : public ConfigRootsFixture {};

TEST_F(CommunityTest, FirstCommunityLineWithANameDecides) {
    const std::string name40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    struct Case {
        std::string file;
        int result;
        std::string community;
    };
    const Case cases[] = {
        {"Community public\n", 1, "public"},
        {"Address @LOCAL\nCommunity  private\nCommunity other\n", 1, "private"},
        {"Community " + name40 + "\n", 1, name40.substr(0, 32)},
        // Trailing blanks, tabs and a CR are not part of the name.
        {"Community public \t\r\n", 1, "public"},
        {"Community " + name40.substr(0, 30) + "  x\n", 1, name40.substr(0, 30)},
        // Comment lines are passed over, also indented ones.
        {"# Community commented\n", 0, "untouched"},
        {"  # Community commented\nCommunity real\n", 1, "real"},
        {"Community\tpublic\n", 0, "untouched"},
        {"Community \nCommunity   \r\n", 0, ""},
        {"Community", 0, "untouched"},
        {"", 0, "untouched"},
        // The tail of an over-long line is no line of its own.
        {"Address " + std::string(1100, 'x') + " Community tail\nCommunity head\n", 1, "head"},
        {"no newline at the end: Community last", 1, "last"},
    };
    for (const Case& c : cases) {
        WriteFile("/etc/cups/snmp.conf", c.file);
        char community[33];
        std::strcpy(community, "untouched");
        EXPECT_EQ(get_snmp_community(community), c.result) << c.file;
        EXPECT_STREQ(community, c.community.c_str()) << c.file;
    }
}

TEST_F(CommunityTest, MissingOrUnreadableFileLeavesTheBufferAlone) {
    char community[33];
    std::strcpy(community, KestrinFramework::SNMPSDK2::kDefaultCommunity);
    EXPECT_EQ(get_snmp_community(community), 0);
    EXPECT_STREQ(community, KestrinFramework::SNMPSDK2::kDefaultCommunity);

    MakeDirs("/etc/cups/snmp.conf");
    EXPECT_EQ(get_snmp_community(community), 0);
    EXPECT_STREQ(community, KestrinFramework::SNMPSDK2::kDefaultCommunity);
}

}  // namespace
