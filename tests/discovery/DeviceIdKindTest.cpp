/*
 * Feeds device ID strings to SDeviceIdParser and checks which kinds of device they stand for: a
 * scanner over USB, a scanner over the network, or one of three fax kinds. A scanner is recognised
 * by an SCN item in the MODE value or, failing that, by an MDL model found in the lists of
 * SScannerModelLists. The table-driven test asks for each kind directly and then through
 * IsWhatDiscover, so the two routes cannot drift apart. The plain tests below it cover combined
 * masks, a very long ID and the lists themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "Cmn/DiscoverySDK/SDeviceIdParser.h"
#include "Cmn/DiscoverySDK/SScannerModelLists.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK;

namespace {

typedef TKFString<char> Text;

// The first row of each list stands for the whole list in the table, so the cases stay valid when
// rows are exchanged; the last test walks through the rest.
const char* const kCommonModel = SScannerModelLists::kCommon[0];
const char* const kUsbModel = SScannerModelLists::kUsb[0];
const char* const kNetworkModel = SScannerModelLists::kNetwork[0];

// The ID has no MODE key, so a scanner result can come from the model alone.
std::string Mdl(const std::string& model) {
    return "MFG:Kestrin;MDL:" + model + ";";
}

// scannerUsb and scannerNetwork are the expected answers of IsScanner with its second argument
// false and true. They differ only for models that stand in one of the two connection-specific
// lists.
struct KindCase {
    const char* name;
    std::string deviceId;
    bool scannerUsb, scannerNetwork, fax1, fax2, fax3;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceIdKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DeviceIdKindTest, KindsFollowTheModeListAndTheModelLists) {
    const KindCase& c = GetParam();
    const Text id(c.deviceId.c_str());
    EXPECT_EQ(SDeviceIdParser::IsScanner(id, false), c.scannerUsb);
    EXPECT_EQ(SDeviceIdParser::IsScanner(id, true), c.scannerNetwork);
    EXPECT_EQ(SDeviceIdParser::IsFax1(id), c.fax1);
    EXPECT_EQ(SDeviceIdParser::IsFax2(id), c.fax2);
    EXPECT_EQ(SDeviceIdParser::IsFax3(id), c.fax3);
    // IsFax must be the union of the three fax kinds, which are otherwise independent: MODE:FAX2
    // sets fax2 but not fax1.
    EXPECT_EQ(SDeviceIdParser::IsFax(id), c.fax1 || c.fax2 || c.fax3);
    // The mask tests agree with the kinds.
    EXPECT_TRUE(SDeviceIdParser::IsWhatDiscover(id, DiscoverAnyDevice, false));
    EXPECT_EQ(SDeviceIdParser::IsWhatDiscover(id, DiscoverScanner, false), c.scannerUsb);
    EXPECT_EQ(SDeviceIdParser::IsWhatDiscover(id, DiscoverScanner, true), c.scannerNetwork);
    EXPECT_EQ(SDeviceIdParser::IsWhatDiscover(id, DiscoverFax | DiscoverFax2 | DiscoverFax3, false),
              c.fax1 || c.fax2 || c.fax3);
    EXPECT_EQ(SDeviceIdParser::IsWhatDiscover(id, DiscoverFax3, false), c.fax3);
}

// Items are compared whole once trimmed. In ItemsTrimmed the value splits into PRN, SCN and FAX3,
// which gives a scanner on both connections and fax3, but not fax1, although FAX3 begins with FAX.
// The last argument turns each case name into the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceIdKindTest,
    ::testing::Values(
        KindCase{"ScannerAndFaxByMode", "MFG:Kestrin;MODE:PRN,SCN,FAX;MDL:X;", true, true, true, false,
                 false},
        // Mode items compare with case; a lower-case scn is no scanner by itself.
        KindCase{"LowerCaseScnIsNoMode", "MFG:Kestrin;MODE:PRN,scn;MDL:X;", false, false, false, false,
                 false},
        KindCase{"LowerCaseScnWithListedModel", "MODE:PRN,scn;MDL:" + std::string(kCommonModel) + ";", true,
                 true, false, false, false},
        // Blanks, tabs and quotes around items are trimmed; keys in another case are other keys.
        KindCase{"ItemsTrimmed", "MODE: PRN ,\t\"SCN\" , FAX3;", true, true, false, false, true},
        KindCase{"KeyInOtherCase", "mode:SCN,FAX;", false, false, false, false, false},
        KindCase{"Fax2Only", "MODE:FAX2;", false, false, false, true, false},
        KindCase{"CommonModelAfterMakerNames", Mdl("KESTRIN Kestrin " + std::string(kCommonModel)), true,
                 true, false, false, false},
        KindCase{"CommonModelOtherCase", Mdl("tmv-2020 SERIES"), true, true, false, false, false},
        KindCase{"QuotedModelAfterMakerName", Mdl("Kestrin \"" + std::string(kCommonModel) + "\""), true,
                 true, false, false, false},
        KindCase{"MakerNameAlone", Mdl("Kestrin"), false, false, false, false, false},
        KindCase{"MakerNameTwice", Mdl("Kestrin Kestrin"), false, false, false, false, false},
        KindCase{"UsbListModel", Mdl(kUsbModel), true, false, false, false, false},
        KindCase{"NetworkListModel", Mdl(kNetworkModel), false, true, false, false, false},
        KindCase{"UnlistedModel", Mdl("Other Series"), false, false, false, false, false},
        KindCase{"ModelWithSemicolonEndsAtIt", "MDL:" + std::string(kCommonModel) + ";x;MODE:PRN;", true,
                 true, false, false, false},
        KindCase{"Empty", "", false, false, false, false, false},
        KindCase{"NoSeparators", "MODE", false, false, false, false, false},
        KindCase{"EmptyKeyAndValue", ":;;:;MODE:;MDL:;", false, false, false, false, false},
        // The first of two MODE items counts.
        KindCase{"DuplicateKey", "MODE:PRN;MODE:SCN;", false, false, false, false, false},
        KindCase{"NonAsciiBytes", "MODE:\xff\xfe,SCN\x80;MDL:\xc3\xa9;", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(DeviceIdMaskTest, TheMaskBitsCombineAsTheSearchAsks) {
    const Text fax3Only("MODE:FAX3;");
    const Text fax1Only("MODE:FAX;");
    // DiscoverAnyDevice and DiscoverAll accept even an empty ID, while a mask of 0 rejects even a
    // scanner. Between these, one matching bit is enough: FAX passes Fax|Fax3 but fails Fax2|Fax3.
    EXPECT_TRUE(SDeviceIdParser::IsWhatDiscover(Text(), DiscoverAnyDevice, false));
    EXPECT_TRUE(SDeviceIdParser::IsWhatDiscover(Text(), DiscoverAll, true));
    EXPECT_FALSE(SDeviceIdParser::IsWhatDiscover(fax3Only, DiscoverFax | DiscoverFax2, false));
    EXPECT_TRUE(SDeviceIdParser::IsWhatDiscover(fax1Only, DiscoverFax | DiscoverFax3, false));
    EXPECT_FALSE(SDeviceIdParser::IsWhatDiscover(fax1Only, DiscoverFax2 | DiscoverFax3, false));
    EXPECT_TRUE(SDeviceIdParser::IsWhatDiscover(Text("MODE:SCN;"), DiscoverScanner | DiscoverFax, false));
    EXPECT_FALSE(SDeviceIdParser::IsWhatDiscover(Text("MODE:SCN;"), 0, false));
}

TEST(DeviceIdMaskTest, AHugeDeviceIdIsParsedWhole) {
    // SCN comes after 1,048,576 filler bytes and a 100,000-byte MODE item, so a length limit or a
    // fixed buffer in the parser would lose it. The model length shows that a long value comes
    // back uncut.
    std::string id(1 << 20, 'A');
    id += ";MODE:PRN," + std::string(100000, 'B') + ",SCN;MDL:" + std::string(200000, 'x') + ";";
    EXPECT_TRUE(SDeviceIdParser::IsScanner(Text(id.c_str()), false));
    EXPECT_EQ(SDeviceIdParser::GetModelName(Text(id.c_str())).length(), 200000u);
}

TEST(ScannerModelListsTest, EveryRowIsFoundInItsOwnListOnly) {
    // size counts the rows before the null pointer that ends each list; usb and network are the
    // answers IsScanner must give for its rows. A row of kUsb that also stood in kCommon or
    // kNetwork would fail the network check.
    struct List {
        const char* const* rows;
        size_t size;
        bool usb, network;
    } lists[] = {{SScannerModelLists::kCommon, 26, true, true},
                 {SScannerModelLists::kUsb, 18, true, false},
                 {SScannerModelLists::kNetwork, 2, false, true}};
    for (const List& list : lists) {
        size_t n = 0;
        for (; list.rows[n] != nullptr; ++n) {
            const std::string row = list.rows[n];
            EXPECT_NE(row.find(" Series"), std::string::npos) << row;
            EXPECT_EQ(SDeviceIdParser::IsScanner(Text(Mdl(row).c_str()), false), list.usb) << row;
            EXPECT_EQ(SDeviceIdParser::IsScanner(Text(Mdl(row).c_str()), true), list.network) << row;
        }
        EXPECT_EQ(n, list.size);
    }
    // An empty or null model is in no list, so an ID without a model does not become a scanner
    // this way.
    EXPECT_FALSE(IsModelInList("", SScannerModelLists::kCommon));
    EXPECT_FALSE(IsModelInList(nullptr, SScannerModelLists::kCommon));
}

}  // namespace
