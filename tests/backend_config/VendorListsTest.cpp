// The vendor lists and the add-on device file, from /opt in a private mount namespace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ConfigRoots.h"
#include "backend/utils/addoncp.h"
#include "backend/utils/maincp.h"

using SANEBackendVREX::AdditionalConfigParser;
using SANEBackendVREX::ConfigParser;
using SANEBackendVREX::VectorString;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Checks three sources of device information: a directory whose entry names are vendors, the
// oem.conf files of the packages, and the add-on device file. Each test builds its own tree under
// /opt, calls the reader and compares plain strings made from the parser's own string type. The
// vendor readers add to the caller's list, so entries already there must survive, while the add-on
// reader returns a new list or null.
std::vector<std::string> Texts(const VectorString& names) {
    std::vector<std::string> out;
    for (const auto& name : names) out.push_back(name.c_str());
    return out;
}

std::string OemConf(const std::string& package) {
    return "/opt/norv/" + package + "/bin/scanner/share/oem.conf";
}

class VendorListsTest : public ConfigRootsFixture {};

// Files and directories in .usedby both count, and their contents do not matter. The vendor
// "Other" from oem.conf must not appear, as this reader does not look there.
TEST_F(VendorListsTest, UsedByDirectoryNamesTheVendors) {
    MakeDirs("/opt/vrex-common/scanner/.usedby/norv");
    WriteFile("/opt/vrex-common/scanner/.usedby/kestrin", "");
    WriteFile(OemConf("pkg"), "VENDOR=Other\n");
    VectorString vendors(1, "kept");
    EXPECT_TRUE(ConfigParser::load_vendors(&vendors));
    const std::vector<std::string> got = Texts(vendors);
    EXPECT_EQ(got.front(), "kept");
    // Compared without order because a directory listing is not sorted; the line before checks
    // that the old entry stays in front.
    EXPECT_THAT(got, UnorderedElementsAre("kept", "kestrin", "norv"));

    std::filesystem::remove_all("/opt/vrex-common/scanner/.usedby");
    MakeDirs("/opt/vrex-common/scanner/.usedby");
    VectorString none;
    // An empty directory is a success without vendors; only the missing one further down gives
    // false.
    EXPECT_TRUE(ConfigParser::load_vendors(&none));
    EXPECT_THAT(none, IsEmpty());

    LogEverything();
    std::filesystem::remove_all("/opt/vrex-common");
    EXPECT_FALSE(ConfigParser::load_vendors(&none));
    EXPECT_THAT(
        Events("utils/maincp"),
        ElementsAre("ERROR|read_directory|/opt/vrex-common/scanner/.usedby/ could not be open correctly"));
}

TEST_F(VendorListsTest, OemConfOfEveryPackage) {
    WriteFile(OemConf("a"), "VENDOR=Kestrin\nVID=a2b\n");
    WriteFile(OemConf("b"), "VENDOR=Kestrin Corp\n");
    WriteFile(OemConf("c"), " VENDOR=Blank\n");
    WriteFile(OemConf("d"), "VID=a2b\nPIDS=\"c4d\"\n");
    MakeDirs("/opt/norv/e/bin");
    // A plain file in place of a package makes the path below it fail with "Not a directory", not
    // "No such file".
    WriteFile("/opt/norv/plainfile", "VENDOR=No\n");
    // Makes oem.conf itself a directory. Opening it for reading works, and the error appears only
    // at the first getline, so this package is reported as a parse failure.
    MakeDirs(OemConf("f"));
    LogEverything();
    VectorString vendors;
    ConfigParser::load_vendors_oem_conf(&vendors);
    // Packages a and b both give "Kestrin", since the word ends at the blank before "Corp". Equal
    // names are kept twice.
    EXPECT_THAT(Texts(vendors), ElementsAre("Kestrin", "Kestrin"));
    const std::vector<std::string> events = Events("utils/maincp");
    const std::string f = "load_vendors_oem_conf|";
    EXPECT_EQ(events.front(), "TRACE|" + f +
                                  "static void SANEBackendVREX::ConfigParser::load_vendors_oem_conf("
                                  "SANEBackendVREX::VectorString*)");
    EXPECT_THAT(events, Contains("TRACE|" + f + "Trying to open file: " + OemConf("a")));
    EXPECT_THAT(events, Contains("DEBUG|" + f + "Loading models from '" + OemConf("a") + "'..."));
    EXPECT_THAT(events, Contains("DEBUG|loadConfig|VENDOR='Kestrin'"));
    EXPECT_THAT(events, Contains("ERROR|" + f + "Failed to parse '" + OemConf("c") + "'"));
    EXPECT_THAT(events, Contains("ERROR|" + f + "Failed to parse '" + OemConf("d") + "'"));
    EXPECT_THAT(events, Contains("TRACE|" + f + "No such file: " + OemConf("e")));
    EXPECT_THAT(events,
                Contains("DEBUG|" + f + "Can not open '" + OemConf("plainfile") + "': Not a directory"));
    EXPECT_THAT(events, Contains("ERROR|loadConfig|Error in getline(): Is a directory"));
    EXPECT_THAT(events, Contains("ERROR|" + f + "Failed to parse '" + OemConf("f") + "'"));

    std::filesystem::remove_all("/opt/norv");
    ConfigParser::load_vendors_oem_conf(&vendors);
    // The two names from before remain; a missing root is logged and adds nothing.
    EXPECT_EQ(vendors.size(), 2u);
    EXPECT_THAT(Events("utils/maincp"),
                Contains("ERROR|" + f + "Can not find '/opt/norv' directory: No such file or directory"));
}

TEST_F(VendorListsTest, AddOnDevices) {
    EXPECT_EQ(AdditionalConfigParser::getAdditionalConfigList(), nullptr);
    // The file exists this time but has the wrong root, which gives null just as a missing file
    // does.
    WriteFile(AdditionalConfigParser::kAddonFile, "<otherroot/>");
    EXPECT_EQ(AdditionalConfigParser::getAdditionalConfigList(), nullptr);

    // Below the root any element name gives an entry, and the XML comment gives none. vid and pid
    // are read as decimal numbers, and the 19 characters of mask are cut to 15.
    WriteFile(AdditionalConfigParser::kAddonFile,
              "<addonconfig>\n"
              "  <device model=\"MX 1\" nick=\"mx\" vid=\"1234\" pid=\"77\" mask=\"0123456789abcdefXYZ\" "
              "X=\"10\" Y=\"-2\"/>\n"
              "  <!-- no attributes -->\n"
              "  <anything/>\n"
              "</addonconfig>\n");
    // The caller owns the returned list and has to delete it.
    std::unique_ptr<std::list<AdditionalConfigParser::tag_info>> list(
        AdditionalConfigParser::getAdditionalConfigList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    const AdditionalConfigParser::tag_info& first = list->front();
    EXPECT_STREQ(first.model, "MX 1");
    EXPECT_STREQ(first.nick, "mx");
    EXPECT_EQ(first.vid, 1234);
    EXPECT_EQ(first.pid, 77);
    EXPECT_STREQ(first.mask, "0123456789abcde");
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, -2);
    const AdditionalConfigParser::tag_info& second = list->back();
    EXPECT_STREQ(second.model, "");
    EXPECT_EQ(second.vid, 0);

    LogEverything();
    AdditionalConfigParser::print(*list);
    // The identifiers are printed in hexadecimal: 1234 becomes 0x4D2 and 77 becomes 0x4D.
    EXPECT_THAT(Events("utils/addoncp"),
                ElementsAre("DEBUG|print|current addon device information list: ",
                            "DEBUG|print|\tMX 1 [mx] <0123456789abcde> 0x4D2:0x4D (10,-2)",
                            "DEBUG|print|\t [] <> 0x0:0x0 (0,0)"));
}

}  // namespace
