/*
 * Checks how SDiscoveryUtils tidies the vendor name of a device and how SDeviceIdParser reads
 * single values from a device ID. ProcessOfModelAndVendorName changes the vendor in place: a known
 * name at its start is cut down to that name, and an empty vendor is derived from the model. The
 * remaining tests cover trimming and list lookup.
 */
#include <gtest/gtest.h>

#include <string>

#include "Cmn/DiscoverySDK/SDeviceIdParser.h"
#include "Cmn/DiscoverySDK/SDiscoveryUtils.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK;

namespace {

typedef TKFString<char> Text;

struct VendorCase {
    const char* vendor;
    const char* model;
    const char* expected;
};

void PrintTo(const VendorCase& c, std::ostream* os) {
    *os << '"' << c.vendor << "\" / \"" << c.model << '"';
}

class VendorNormalisationTest : public ::testing::TestWithParam<VendorCase> {};

TEST_P(VendorNormalisationTest, VendorIsShortenedOrDerivedFromTheModel) {
    const VendorCase& c = GetParam();
    Text vendor(c.vendor);
    Text model(c.model);
    SDiscoveryUtils::ProcessOfModelAndVendorName(model, vendor);
    EXPECT_STREQ(vendor.c_str(), c.expected);
    EXPECT_STREQ(model.c_str(), c.model);  // only read
}

// A shortened vendor keeps its own spelling: KestrinTech is cut after seven letters to Kestrin,
// and kestrin stays in lower case. Models are matched without regard to case, and MARK 552 is
// found in the middle of the text. MFP counts as a placeholder only in capitals and only with that
// model, so mfp and Mark 553 leave the vendor as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, VendorNormalisationTest,
    ::testing::Values(
        VendorCase{"KESTRIN Corporation", "X", "KESTRIN"}, VendorCase{"kestrin", "X", "kestrin"},
        VendorCase{"KestrinTech", "X", "Kestrin"},  // the name must only stand first
        VendorCase{"Ombrix Imaging", "X", "Ombrix"}, VendorCase{"PELLANDRA Ltd", "X", "PELLANDRA"},
        VendorCase{"FF FF FF FF", "TMV-2020", "Kestrin"},  // emptied, then derived
        VendorCase{"FF FF FF FF", "X", ""}, VendorCase{"The Kestrin Company", "X", "The Kestrin Company"},
        VendorCase{"", "qdr-7010 Series", "Kestrin"}, VendorCase{"", "Office 4427K", "OMBRIX"},
        VendorCase{"", "PZ-300 4427k", "Kestrin"},  // the family prefix comes first
        VendorCase{"", "statora 10", "Pellandra"}, VendorCase{"", "Unknown", ""}, VendorCase{"", "", ""},
        VendorCase{"Other", "TMV-2020", "Other"},  // a vendor is never replaced
        VendorCase{"MFP", "the MARK 552 copier", "Tessaly"}, VendorCase{"mfp", "Mark 552", "mfp"},
        VendorCase{"MFP", "Mark 553", "MFP"}));

TEST(DiscoveryTextsTest, RefineTrimsAndAnySystemDescriptionIsAPrinter) {
    // Blanks, tabs and quotes are stripped from both ends in any mixture; the blank inside the
    // name stays.
    Text text(" \t\"QDR-7010 Series\"\t ");
    SDiscoveryUtils::RefineString(text);
    EXPECT_STREQ(text.c_str(), "QDR-7010 Series");
    EXPECT_TRUE(SDiscoveryUtils::IsPrinter(Text()));
    EXPECT_TRUE(SDiscoveryUtils::IsPrinter(Text("anything")));
}

TEST(DiscoveryTextsTest, ValuesAndListsReadAsTheDeviceLayerReadsThem) {
    const Text id("MFG: Kestrin ;MDL:\"TMV-2020 Series\";CMD:KSRP, EXT;");
    EXPECT_STREQ(SDeviceIdParser::GetVendorName(id).c_str(), "Kestrin");
    EXPECT_STREQ(SDeviceIdParser::GetModelName(id).c_str(), "TMV-2020 Series");
    // Only the ends of a value are trimmed, so the blank after the comma survives here.
    // CheckCapabilityInList trims each item itself, which is why EXT is found, and it compares
    // with case.
    EXPECT_STREQ(SDeviceIdParser::GetValueFromString(id, "CMD").c_str(), "KSRP, EXT");
    EXPECT_TRUE(SDeviceIdParser::CheckCapabilityInList(Text("KSRP, EXT"), "EXT"));
    EXPECT_FALSE(SDeviceIdParser::CheckCapabilityInList(Text("KSRP, EXT"), "ext"));
}

}  // namespace
