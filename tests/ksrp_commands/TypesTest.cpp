/*
 * Pins down the plain value types of the scanning interface without a device: result names, inch
 * conversions, record defaults, string ownership in copies, the waiting hook and enumeration
 * texts. The tests share no state and can run in any order. They compare against literal values,
 * so a changed default or name has to be changed here as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "Cmn/KSRPSDK/IKSRPHostStart.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPFIX.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace {

using namespace KestrinFramework::KSRPSDK;

TEST(KSRPResTest, NamesAtTheEdgesOfTheTable) {
    // Numbers above 26 and below zero share the text of 27, so a value cast from an unknown number
    // still gives a usable string.
    const struct {
        int value;
        const char* name;
    } cases[] = {{0, "SUCCESS"},
                 {1, "CANCEL"},
                 {14, "USER_ID_OR_PASSWORD_IS_EMPTY"},
                 {19, "STATUS_BUSY"},
                 {25, "NOT_SUPPORTED_BY_DEVICE"},
                 {26, "PROTOCOL_ERROR"},
                 {27, "UNDEFINED_ERROR"},
                 {1000, "UNDEFINED_ERROR"},
                 {-1, "UNDEFINED_ERROR"}};
    for (const auto& c : cases)
        EXPECT_STREQ(KSRPRes::toString(static_cast<KSRPRes::E>(c.value)), c.name) << c.value;
}

TEST(KSRPFIXTest, ConversionsRoundHundredthsWithoutCarrying) {
    // A whole inch is 1200 units and a hundredth is 12. 14031 leaves 831 after 11 inches, and 831
    // / 12 = 69.25 gives 69. 1194 makes 99.5 hundredths, which rounds up to 100 and stays there
    // instead of becoming one inch; 1193 makes 99.4 and so 99.
    const struct {
        uint32_t bu;
        int inches;
        int hundredths;
    } fromBu[] = {{14031, 11, 69}, {1199, 0, 100}, {1194, 0, 100}, {1193, 0, 99}, {0, 0, 0}, {10200, 8, 50}};
    for (const auto& c : fromBu) {
        const KSRPFIX fix = KSRPFIX::FromBu(c.bu);
        EXPECT_EQ(fix.inches, c.inches) << c.bu;
        EXPECT_EQ(fix.hundredths, c.hundredths) << c.bu;
    }
    EXPECT_EQ(KSRPFIX(0, 50).toBu(), 600u);
    // 11 * 1200 + 69 * 12 = 14028, three less than the 14031 that gave the same fix above: a round
    // trip can lose a few units.
    EXPECT_EQ(KSRPFIX(11, 69).toBu(), 14028u);
    // 100 hundredths are a whole inch on the way back.
    EXPECT_EQ(KSRPFIX(0, 100).toBu(), 1200u);
    EXPECT_EQ(KSRPFIX(255, 99).toBu(), 255u * 1200 + 1188);
}

TEST(KSRPRecordsTest, DefaultsAskForTheWholeFlatbedAreaInColour) {
    const KSRPParameters p;
    EXPECT_EQ(p.xResolution, KSRPParamResolution::_75);
    EXPECT_EQ(p.yResolution, KSRPParamResolution::_75);
    EXPECT_EQ(p.imageComposition, KSRPParamImageComposition::RGB);
    EXPECT_EQ(p.documentSource, KSRPParamSourceType::FLATBED);
    EXPECT_EQ(p.width, KSRPFIX());
    EXPECT_EQ(p.length, KSRPFIX());
    EXPECT_EQ(p.quality, 1u);
    EXPECT_EQ(p.brightness, 100);
    EXPECT_TRUE(p.useObjectPosition);
    EXPECT_EQ(p.orientation, KSRPDocOrientation::DEVICE_DEFINED);
    EXPECT_EQ(p.accountingMode, KSRPAccountingMode::ACCOUNTING);
    EXPECT_FALSE(p.startFromScanner);
    EXPECT_EQ(p.startFromScannerTimeout, 0);
    EXPECT_TRUE(p.userId.isEmpty());

    const KSRPCapabilities caps;
    EXPECT_FALSE(caps.filled);
    EXPECT_EQ(caps.resolutions, 0u);
    EXPECT_EQ(caps.brightness, 100);
    EXPECT_EQ(caps.contrast, 100);
    EXPECT_EQ(caps.blurSharpness, 4);
    EXPECT_EQ(caps.sourceTypes, 0);
    EXPECT_TRUE(caps.vendor.isEmpty());

    const KSRPResponseParameters granted;
    EXPECT_EQ(granted.xResolution, 75u);
    EXPECT_EQ(granted.yResolution, 75u);
    // A granted record starts at AUTO, unlike a request, which starts at FLATBED.
    EXPECT_EQ(granted.documentSource, KSRPParamSourceType::AUTO);
    EXPECT_FALSE(granted.rotateImageOnHost);
}

TEST(KSRPRecordsTest, CopiesOwnTheirStrings) {
    KSRPParameters original;
    original.userId = "user";
    original.password = "secret";
    original.pageCount = 7;
    KSRPParameters copy(original);
    // The original changes after the copy, so a copy sharing its string storage would fail below.
    original.userId = "changed";
    original.password.clear();
    EXPECT_EQ(copy.userId, "user");
    EXPECT_EQ(copy.password, "secret");
    EXPECT_EQ(copy.pageCount, 7);

    KSRPCapabilities caps;
    caps.vendor = "VREX";
    caps.product = "Model";
    KSRPCapabilities assigned;
    assigned = caps;
    caps.vendor = "other";
    EXPECT_EQ(assigned.vendor, "VREX");
    EXPECT_EQ(assigned.product, "Model");
}

TEST(KSRPHostStartTest, ContinueWaitAlwaysKeepsWaiting) {
    KSRPContinueWaitHostStart hook;
    IKSRPHostStart& base = hook;
    EXPECT_EQ(base.execute(0), 2u);
    EXPECT_EQ(base.execute(300), 2u);
}

TEST(KSRPParamTypesTest, TextsOfTheRequestEnumerations) {
    EXPECT_STREQ(KSRPParamResolution::toString(KSRPParamResolution::_75), "_75");
    EXPECT_STREQ(KSRPParamResolution::toString(KSRPParamResolution::_9600), "_9600");
    // A value outside the enumeration gives an empty string, not null.
    EXPECT_STREQ(KSRPParamResolution::toString(static_cast<KSRPParamResolution::E>(123)), "");
    EXPECT_STREQ(KSRPParamImageComposition::toString(KSRPParamImageComposition::HALF_TONE), "HALF_TONE");
    EXPECT_STREQ(KSRPParamSourceType::toString(KSRPParamSourceType::DUPLEX_LONG_EDGE), "DUPLEX_LONG_EDGE");
}

}  // namespace
