// The line readers of the driver packages' "oem.conf": vendor words and supported USB identifiers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "ConfigRoots.h"
#include "backend/utils/maincp.h"
#include "backend/utils/supportedmodels.h"

using KestrinFramework::TKFString;
using SANEBackendVREX::SupportedModels;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs the two oem.conf readers on text held in memory, so no file is needed. The first collects a
// vendor word from each VENDOR line; the second also builds one USB vendor identifier with its
// list of products. Both work line by line, go on after a line they can't use and report whether
// enough was found. The stream stays the caller's, and the tests close it before the text behind
// it goes away.
class OemFilesTest : public TraceLogFixture {
protected:
    // An open stream over the text (the text must outlive it).
    static FILE* Open(std::string& text) { return fmemopen(text.data(), text.size(), "r"); }
    static std::vector<std::string> Vendors(std::string text, bool& result) {
        std::vector<TKFString<char>> vendors;
        // fmemopen may refuse a size of zero, so an empty text gets a one-byte stream instead.
        FILE* file = text.empty() ? fmemopen(nullptr, 1, "r") : Open(text);
        result = SANEBackendVREX::loadConfig(file, &vendors);
        std::fclose(file);
        std::vector<std::string> out;
        for (const TKFString<char>& vendor : vendors) out.push_back(vendor.c_str());
        return out;
    }
};

TEST_F(OemFilesTest, VendorWordsOfVendorLines) {
    const std::string longWord(150, 'v');
    struct Case {
        std::string text;
        bool result;
        std::vector<std::string> vendors;
    };
    // The result is true once at least one word was found. The key must start the line in
    // capitals; blanks after it are skipped, and the word ends at the next blank or after 100
    // characters. A last line without a line break still counts.
    const Case cases[] = {
        {"VENDOR=Kestrin\n", true, {"Kestrin"}},
        {"VENDOR=Kestrin Corp\nVID=a2b\nPIDS=\"c4d\"\nVENDOR=  Norv\n", true, {"Kestrin", "Norv"}},
        {" VENDOR=Kestrin\nvendor=Kestrin\n", false, {}},
        {"VENDOR=\nVENDOR=   \n", false, {}},
        {"V\nVENDOR=last", true, {"last"}},
        {"VENDOR=" + longWord + "\n", true, {longWord.substr(0, 100)}},
        {"VID=a2b\nPIDS=\"c4d 0xc4e\"\n", false, {}},
        // An over-long line is passed over whole; the reading goes on after it.
        {"VENDOR=" + std::string(200000, 'x') + "\nVENDOR=after\n", true, {"after"}},
    };
    for (const Case& c : cases) {
        bool result = false;
        EXPECT_EQ(Vendors(c.text, result), c.vendors) << c.text.substr(0, 40);
        EXPECT_EQ(result, c.result) << c.text.substr(0, 40);
    }
    // The log has gathered the messages of all the rows by now, hence the search for single lines.
    EXPECT_THAT(Events("utils/maincp"), testing::Contains("DEBUG|loadConfig|VENDOR='Kestrin'"));
    EXPECT_THAT(Events("utils/maincp"),
                testing::Contains("DEBUG|loadConfig|Parsing line 'VENDOR=Kestrin Corp'"));
}

struct ModelsCase {
    const char* what;
    std::string text;
    bool result;
    int vid;
    std::vector<int> pids;
    std::string vendor;
};

TEST_F(OemFilesTest, SupportedIdentifiersOfOneFile) {
    const std::string longWord(150, 'k');
    // Numbers are hexadecimal with or without 0x, so "10" is 0x10. True needs a usable VID other
    // than 0 and at least one product. In "12x3 40" the 0x12 is kept and reading stops at "x3",
    // losing 40; a value too large discards its whole line, even the 1 before it.
    const ModelsCase cases[] = {
        {"the usual file",
         "VENDOR=Kestrin\nVID=a2b\nPIDS=\"c4d 0xc4e\"\n",
         true,
         0xa2b,
         {0xc4d, 0xc4e},
         "Kestrin"},
        {"zero ends the list", "VID=a2b\nPIDS=\"10 0 20\"\n", true, 0xa2b, {0x10}, ""},
        {"problematic token", "VID=a2b\nPIDS=\"12x3 40\"\n", true, 0xa2b, {0x12}, ""},
        {"lines add up, an inner quote ends the list",
         "VID=1\nPIDS=\"a b\" c\"\nPIDS=\"d\"\nPIDS=\"\"\n",
         true,
         1,
         {0xa, 0xb, 0xd},
         ""},
        {"no closing quote", "VID=a2b\nPIDS=\"c4d\n", false, 0, {}, ""},
        {"no closing quote beside a good line",
         "VID=a2b\nPIDS=\"c4d\nPIDS=\"c4e\"\n",
         true,
         0xa2b,
         {0xc4e},
         ""},
        {"overflowing value", "VID=a2b\nPIDS=\"1 ffffffffffffffffffff 2\"\n", false, 0, {}, ""},
        {"value beyond int", "VID=a2b\nPIDS=\"80000000\"\n", false, 0, {}, ""},
        {"VID=0", "VENDOR=Kestrin\nVID=0\nPIDS=\"c4d\"\n", false, 0, {0xc4d}, "Kestrin"},
        {"no products", "VENDOR=Kestrin\nVID=a2b\n", false, 0, {}, "Kestrin"},
        {"later lines replace, empty VENDOR= keeps",
         "VENDOR=First\nVID=1\nVENDOR=Second\nVENDOR=\nVID=0x2\nPIDS=\"5\"\n",
         true,
         2,
         {5},
         "Second"},
        {"keys only at the line's start", " VID=a2b\n PIDS=\"c4d\"\nVID= 3\nPIDS=\"7\"\n", true, 3, {7}, ""},
        {"VID without a number", "VID=zz\nPIDS=\"7\"\n", false, 0, {7}, ""},
        {"VID beyond 32 bits", "VID=123456789abc\nPIDS=\"7\"\n", false, 0, {7}, ""},
        {"long vendor word",
         "VENDOR=" + longWord + "\nVID=1\nPIDS=\"1\"\n",
         true,
         1,
         {1},
         longWord.substr(0, 100)},
    };
    for (const ModelsCase& c : cases) {
        std::string text = c.text;
        FILE* file = Open(text);
        // A value the reader can't produce here. On failure vid must still be -1, whereas products
        // and vendor may be filled in: the VID=0 row leaves 0xc4d and "Kestrin" behind.
        int vid = -1;
        std::vector<int> pids;
        std::string vendor;
        EXPECT_EQ(SupportedModels::loadConfig(file, vid, pids, vendor), c.result) << c.what;
        std::fclose(file);
        EXPECT_EQ(vid, c.result ? c.vid : -1) << c.what;
        EXPECT_EQ(pids, c.pids) << c.what;
        EXPECT_EQ(vendor, c.vendor) << c.what;
    }
}

TEST_F(OemFilesTest, ProductListMessages) {
    // "12x3" is reported twice, first whole and then as the rest "x3" after 0x12 was taken. The
    // unclosed third line logs errors, yet the call succeeds on the products of the second.
    std::string text = "VID=a2b\nPIDS=\"c4d 12x3\"\nPIDS=\"c4e\n";
    FILE* file = Open(text);
    int vid = 0;
    std::vector<int> pids;
    std::string vendor;
    EXPECT_TRUE(SupportedModels::loadConfig(file, vid, pids, vendor));
    std::fclose(file);
    EXPECT_THAT(
        Events("utils/supportedmodels"),
        ElementsAre("DEBUG|loadConfig|Parsing line 'VID=a2b'", "DEBUG|loadConfig|VID=a2b",
                    "DEBUG|loadConfig|Parsing line 'PIDS=\"c4d 12x3\"'",
                    "DEBUG|getPids|Problematic token: '12x3'", "DEBUG|getPids|Problematic token: 'x3'",
                    "DEBUG|getPids|PID's loaded: 0xc4d 0x12 ", "DEBUG|loadConfig|Parsing line 'PIDS=\"c4e'",
                    "ERROR|getPids|No closing '\"' character!",
                    "ERROR|loadConfig|Can not parse 'PIDS=\"c4e'"));
}

}  // namespace
