// What the session puts into SET WINDOW and EXTENDED SET WINDOW, read back from the emulator's log,
// and what it reports from the reply.
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "tools/scanner_emulator/WindowCommands.h"

namespace sessiontest {
namespace {

typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

class SetWindow : public SessionFixture {
protected:
    // Decodes the first SET WINDOW in the log and ignores later ones, so a test that opens several
    // jobs needs a fresh emulator for each. With none in the log it records a failure and returns
    // a default request, and the test carries on with its checks.
    scanemu::SetWindowRequest Sent() {
        std::vector<std::string> violations;
        for (const scanemu::LogEntry& e : emulator->log().entries())
            if (e.name == "SET WINDOW") return scanemu::decodeSetWindow(e.bytes, violations);
        ADD_FAILURE() << "no SET WINDOW";
        return scanemu::SetWindowRequest();
    }
    // Works as Sent does, for the first EXTENDED SET WINDOW.
    scanemu::ExtendedSetWindowRequest SentExtended() {
        std::vector<std::string> violations;
        for (const scanemu::LogEntry& e : emulator->log().entries())
            if (e.name == "EXTENDED SET WINDOW") return scanemu::decodeExtendedSetWindow(e.bytes, violations);
        ADD_FAILURE() << "no EXTENDED SET WINDOW";
        return scanemu::ExtendedSetWindowRequest();
    }
};

// One row of the table: the emulator's configuration, a change to the default grey parameters and
// the ten fields expected in the command. Rows are filled by position, so a new field has to go in
// at the same place in each of them.
struct WindowCase {
    const char* name;
    const char* config;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(KSRPParameters&);
    // Expected fields; 0xFFFF leaves one unchecked.
    unsigned widthBu, heightBu, xOffsetBu, yOffsetBu, composition, compression, options, brightness, source,
        pages;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class SetWindowFields : public SetWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SetWindowFields, AreSentAsAsked) {
    const WindowCase& c = GetParam();
    Start(c.config);
    KSRPParameters p = Params(PC::GRAY);
    // Runs after Params, so a case changes only what it is about and keeps the small grey window
    // otherwise.
    c.edit(p);
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    const scanemu::SetWindowRequest w = Sent();
    // The arrays got, want and names run in parallel and the loop's 10 is their common length; a
    // field added to one must be added to all three and to the bound.
    const unsigned got[] = {w.widthBu,     w.heightBu,     w.xOffsetBu,  w.yOffsetBu, w.composition,
                            w.compression, w.imageOptions, w.brightness, w.source,    w.pageCount};
    const unsigned want[] = {c.widthBu,     c.heightBu, c.xOffsetBu,  c.yOffsetBu, c.composition,
                             c.compression, c.options,  c.brightness, c.source,    c.pages};
    const char* names[] = {"width",       "height",  "x offset",   "y offset", "composition",
                           "compression", "options", "brightness", "source",   "pages"};
    for (int i = 0; i < 10; ++i) {
        if (want[i] != 0xFFFF) {
            EXPECT_EQ(want[i], got[i]) << names[i];
        }
    }
}

// The first row checks all ten fields, the others only those their change touches. Lengths are in
// 1/1200 inch: 2.00 inches become 2400 and 1.50 inches 1800.
const WindowCase kWindows[] = {
    {"Defaults", "", [](KSRPParameters&) {}, 2400, 1800, 0, 0, 3, 6, 0x01, 2, 0x40, 0},
    {"WholeAreaFromTheOffsets", "",
     [](KSRPParameters& p) {
         // With width and length left at their default value the session takes what remains beyond
         // the offsets: 10200 - 1200 = 9000 wide and 14028 - 2400 = 11628 high.
         p.width = KSRPFIX();
         p.length = KSRPFIX();
         p.xOffset = KSRPFIX(1, 0);
         p.yOffset = KSRPFIX(2, 0);
     },
     // 14031 bu reach the session as 11.69 inches, 14028 bu.
     10200 - 1200, 14028 - 2400, 1200, 2400, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {"LineArtRawWithoutJbig", "compressions = 0x41",
     [](KSRPParameters& p) { p.imageComposition = PC::LINEART; }, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {"HalftoneJbig", "", [](KSRPParameters& p) { p.imageComposition = PC::HALF_TONE; }, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 1, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {"ImageOptions", "",
     [](KSRPParameters& p) {
         // These settings meet in the single options field, where the expected bits add up to
         // 0xBE; the 0x01 seen in the default row is gone. The RGB composition shows in two other
         // fields, as composition 5 and compression 6.
         p.quality = 0;
         p.colorManagement = 3;
         p.backgroundRemoval = 1;
         p.descreen = 1;
         p.fringeRemoval = 1;
         p.firmwareImageMode = 2;
         p.imageComposition = PC::RGB;
     },
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 5, 6, 0x06 | 0x08 | 0x10 | 0x20 | 0x80, 0xFFFF, 0xFFFF, 0xFFFF},
    {"BrightnessStandardScale", "", [](KSRPParameters& p) { p.brightness = 200; }, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 4, 0xFFFF, 0xFFFF},
    {"BrightnessExtendedScale", "extended_brightness = 1", [](KSRPParameters& p) { p.brightness = 100; },
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 21, 0xFFFF, 0xFFFF},
    {"BrightnessExtendedDarkest", "extended_brightness = 1", [](KSRPParameters& p) { p.brightness = 0; },
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 16, 0xFFFF, 0xFFFF},
    {"FeederWithPageCount", "scanner_type = 0x8D",
     [](KSRPParameters& p) {
         p.documentSource = PS::ADF;
         p.pageCount = 2;
     },
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x20, 2},
    {"PageCountNotOffered", "",
     [](KSRPParameters& p) {
         // The same request as in FeederWithPageCount but without that row's scanner_type: the
         // session sends 0 in place of the 2 asked for, and the open still succeeds.
         p.documentSource = PS::ADF;
         p.pageCount = 2;
     },
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x20, 0},
    {"DuplexShortEdge", "", [](KSRPParameters& p) { p.documentSource = PS::DUPLEX_SHORT_EDGE; }, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x10, 0xFFFF},
    {"Auto", "", [](KSRPParameters& p) { p.documentSource = PS::AUTO; }, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x80, 0xFFFF},
};

// The case name becomes part of the test name, so googletest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetWindowFields, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST_F(SetWindow, UprightDocumentsCountTheOffsetFromTheOtherSide) {
    Start("rotation_support = 1\ncurrent_orientation = 1");
    KSRPParameters p = Params(PC::GRAY);
    p.orientation = KSRPDocOrientation::UPRIGHT;
    p.xOffset = KSRPFIX(1, 0);
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    EXPECT_EQ(1u, SentExtended().orientation);
    // Upright, the flatbed's X runs along its length: 14028 bu - (2400 + 1200).
    EXPECT_EQ(14028u - 3600u, Sent().xOffsetBu);
}

TEST_F(SetWindow, AnUprightOffsetBeyondTheFlatbedCountsFromTheFeedersWidthWhenTheSourceIsAuto) {
    // Upright, the empty feeder leaves the flatbed (X along its 14028 bu) for the job; the feeder's X runs
    // along its 16800 bu. An offset past the flatbed's side fits only the feeder: with the source left to
    // the scanner it is counted from the feeder's far side, with the flatbed asked for it is clipped.
    const struct {
        // For the offset of 14100, the feeder's width leaves 16800 - 16500 = 300. On the flatbed
        // 14100 is already past the side at 14028, so nothing is left and the offset becomes 0.
        PS::E source;
        unsigned xOffsetBu;
    } cases[] = {{PS::AUTO, 16800u - (2400u + 14100u)}, {PS::FLATBED, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(KSRPParamSourceType::toString(c.source));
        // Each case gets its own emulator and so an empty log; otherwise Sent would return the
        // window of the case before.
        TearDown();
        Start("rotation_support = 1\ncurrent_orientation = 1\nfeeder_sheets = 0");
        KSRPParameters p = Params(PC::GRAY, c.source);
        p.orientation = KSRPDocOrientation::UPRIGHT;
        p.xOffset = KSRPFIX::FromBu(14100);
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
        EXPECT_EQ(c.xOffsetBu, Sent().xOffsetBu);
        // The width stays whole in both cases, unlike in the clipping test below, where the width
        // is what gives way.
        EXPECT_EQ(2400u, Sent().widthBu);
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    }
}

TEST_F(SetWindow, AnOffsetBeyondTheWidthIsClippedAndLeavesNoWidth) {
    Start();
    KSRPParameters p = Params(PC::GRAY);
    // 20 inches are 24000 bu on a side of 10200: the offset is cut to 10200, which leaves 10200 -
    // 10200 = 0 for the width, while the height keeps its 1800.
    p.xOffset = KSRPFIX(20, 0);
    // The scanner refuses the empty window; the session sent what the clipping left.
    EXPECT_EQ(KSRPRes::INVALID_AREA, session->open(p));
    EXPECT_EQ(10200u, Sent().xOffsetBu);
    EXPECT_EQ(0u, Sent().widthBu);
    EXPECT_EQ(1800u, Sent().heightBu);
}

TEST_F(SetWindow, ExtendedWindowCarriesTheJobWideSwitches) {
    Start("drqm_support = 1");
    KSRPParameters p = Params(PC::GRAY);
    p.timeoutProtocol = true;
    p.drqmMode = true;
    // Asked for as 0x101 but expected as 1 in the command, so the upper part of the value must not
    // reach the scanner.
    p.scanRawMode = 0x101;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    const scanemu::ExtendedSetWindowRequest x = SentExtended();
    EXPECT_TRUE(x.timeoutProtocol);
    EXPECT_EQ(1u, x.rawMode);
    EXPECT_EQ(1u, x.drqm);
    EXPECT_EQ(0u, x.orientation);
}

TEST_F(SetWindow, ResponseReportsWhatTheScannerUsed) {
    Start("sensor_vendor_id = 7\nfeeder_sheets = 1");
    // AUTO leaves the choice to the scanner, and with a sheet in the feeder the response must name
    // ADF, the source really used, and not repeat the request.
    KSRPParameters p = Params(PC::GRAY, PS::AUTO);
    KSRPResponseParameters response;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p, response));
    EXPECT_EQ(7, response.sensorVendorId);
    EXPECT_EQ(PS::ADF, response.documentSource);
    EXPECT_EQ(100u, response.yResolution);
    EXPECT_FALSE(response.rotateImageOnHost);
}

TEST_F(SetWindow, PausesApplyToTheNextOpenAndASuccessfulCloseClearsThem) {
    Start();
    // Both pauses fall within the next open, so it takes at least 120 + 80 = 200 ms. Only this
    // lower bound is checked, as a slow machine may add to it.
    session->setAfterAcquirePause(120);
    session->setAfterSetParamPause(80);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::GRAY)));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(ms, 200);
    // Opening leaves the value in place; it is the successful close below that sets both pauses
    // back to 0.
    EXPECT_EQ(120u, session->getAfterAcquirePause());
    ASSERT_EQ(KSRPRes::SUCCESS, session->close());
    EXPECT_EQ(0u, session->getAfterAcquirePause());
    EXPECT_EQ(0u, session->getAfterSetParamPause());
}

}  // namespace
}  // namespace sessiontest
