// Whole jobs through the Driver's own calls, each page compared with the prediction from what the
// emulator sent: sources, modes, up-scaled resolutions, trimmed areas, turned back pages, the
// feeder's end.
#include <gtest/gtest.h>

#include "driver/DriverHarness.h"

namespace drivertest {
namespace {

const char* const kLineArt = "Black and White - Line Art";
const char* const kGrey = "Grayscale - 256 Levels";
const char* const kColour = "Color - 16 Million Colors";

struct JobCase {
    const char* name;
    const char* source;  // nullptr: the default
    const char* mode;
    int dpi;
    int tlx, tly, brx, bry;  // millimetres; tlx < 0 keeps the default area
    size_t readSize;
    unsigned pages;  // pages before NO_DOCS
    bool longEdge;
};

// Raw grey and colour and JBIG line art, so that every byte can be predicted.
const char* const kLosslessModel = "compressions = 0x11\nfeeder_sheets = 2\n";

const JobCase kJobs[] = {
    // With sheets loaded the default source is the feeder.
    {"DefaultSourceAndAreaColour", nullptr, kColour, 75, -1, 0, 0, 0, 32768, 2, false},
    {"FlatbedColourDefaultArea", "Flatbed", kColour, 75, -1, 0, 0, 0, 32768, 1, false},
    {"FlatbedGreyArea", "Flatbed", kGrey, 150, 20, 30, 120, 90, 7, 1, false},
    {"FlatbedLineArtUpScaled", "Flatbed", kLineArt, 1200, 10, 10, 40, 25, 1 << 20, 1, false},
    {"FlatbedGreyNarrowStrip", "Flatbed", kGrey, 300, 50, 20, 50, 60, 32768, 1, false},
    {"FlatbedColourBottomRightCorner", "Flatbed", kColour, 300, 216, 297, 216, 297, 1000, 1, false},
    {"FeederGreyToTheEnd", "ADF Simplex", kGrey, 100, 0, 0, 100, 50, 32768, 2, false},
    {"ShortEdgeDuplexColour", "ADF Duplex - Short-Edge Binding", kColour, 100, 0, 0, 60, 40, 32768, 4, false},
    {"LongEdgeDuplexGreyTurned", "ADF Duplex - Long-Edge Binding", kGrey, 100, 0, 0, 60, 40, 4096, 4, true},
    {"LongEdgeDuplexTrimmedAndTurned", "ADF Duplex - Long-Edge Binding", kGrey, 200, 30, 10, 31, 12, 32768, 4,
     true},
    {"LongEdgeDuplexLineArtTurned", "ADF Duplex - Long-Edge Binding", kLineArt, 300, 13, 5, 70, 30, 999, 4,
     true},
};

class DriverJobTest : public DriverHarness, public ::testing::WithParamInterface<JobCase> {};

TEST_P(DriverJobTest, PagesAreWhatTheEmulatorSent) {
    const JobCase& c = GetParam();
    startEmulator(kLosslessModel);
    openDriver();
    if (c.source) {
        ASSERT_EQ(setString("doc-source", c.source), SANE_STATUS_GOOD);
    }
    ASSERT_EQ(setString("mode", c.mode), SANE_STATUS_GOOD);
    ASSERT_EQ(setInt("resolution", c.dpi), SANE_STATUS_GOOD);
    if (c.tlx >= 0) {
        // The order scanimage uses: the top-left corner, then the bottom-right one.
        setInt("tl-x", c.tlx);
        setInt("tl-y", c.tly);
        setInt("br-x", c.brx);
        setInt("br-y", c.bry);
    }
    SANE_Status end = SANE_STATUS_GOOD;
    const std::vector<ScannedPage> pages = scanPages(c.readSize, 10, end);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    SANE_Byte byte;
    SANE_Int n = 0;
    EXPECT_EQ(driver_->read(&byte, 1, n), SANE_STATUS_NO_DOCS);
    ASSERT_EQ(pages.size(), c.pages);
    expectPagesAsSent(pages, static_cast<unsigned>(c.dpi), c.longEdge);
    driver_->cancel();
    EXPECT_EQ(countCommands("RELEASE"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, DriverJobTest, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<JobCase>& i) {
                             return std::string(i.param.name);
                         });

// A scanner that offers 600 dpi on one axis only: the other axis is up-scaled alone, across the whole
// width so that every band is handed out in parts, and the page still is what the emulator sent.
struct OneWayCase {
    const char* name;
    const char* model;
    unsigned xDpi, yDpi;  // the device window's
    size_t readSize;
};

const OneWayCase kOneWay[] = {
    {"AcrossOnly", "resolutions = 0x1073\n", 300, 600, 7},
    {"DownOnly", "resolutions = 0x10B3\n", 600, 300, 32768},
};

// Without per-mode resolution sets the backend takes the INQUIRY's pairs, the only ones that may
// differ between the axes: 75 to 300 dpi and one pair with 600 dpi on one axis.
const char* const kPairsOnly =
    "compressions = 0x11\nfb_color_resolutions = 0\nadf_color_resolutions = 0\nfb_gray_resolutions = 0\n"
    "adf_gray_resolutions = 0\nfb_bw_resolutions = 0\nadf_bw_resolutions = 0\n";

class DriverOneWayTest : public DriverHarness, public ::testing::WithParamInterface<OneWayCase> {};

TEST_P(DriverOneWayTest, OneWayUpScaledLineArtIsWhatTheEmulatorSent) {
    const OneWayCase& c = GetParam();
    startEmulator(std::string(kPairsOnly) + c.model);
    openDriver();
    ASSERT_EQ(setString("doc-source", "Flatbed"), SANE_STATUS_GOOD);
    ASSERT_EQ(setString("mode", kLineArt), SANE_STATUS_GOOD);
    ASSERT_EQ(setInt("resolution", 600), SANE_STATUS_GOOD);
    setInt("tl-x", 0);
    setInt("tl-y", 10);
    setInt("br-x", 216);
    setInt("br-y", 47);
    SANE_Status end = SANE_STATUS_GOOD;
    const std::vector<ScannedPage> pages = scanPages(c.readSize, 1, end);
    ASSERT_EQ(pages.size(), 1u);
    scanemu::SetWindowRequest window;
    ASSERT_TRUE(scanref::lastWindow(emulator_->log(), window));
    EXPECT_EQ(window.xDpi, c.xDpi);
    EXPECT_EQ(window.yDpi, c.yDpi);
    expectPagesAsSent(pages, 600, false);
}

INSTANTIATE_TEST_SUITE_P(Scales, DriverOneWayTest, ::testing::ValuesIn(kOneWay),
                         [](const ::testing::TestParamInfo<OneWayCase>& i) {
                             return std::string(i.param.name);
                         });

// Narrow line-art windows starting at every bit of a byte: the Trimmer's bit offsets.
class DriverBitOffsetTest : public DriverHarness, public ::testing::WithParamInterface<int> {};

TEST_P(DriverBitOffsetTest, NarrowLineArtWindowAtEveryBit) {
    startEmulator(kLosslessModel);
    openDriver();
    ASSERT_EQ(setString("doc-source", "Flatbed"), SANE_STATUS_GOOD);
    ASSERT_EQ(setString("mode", kLineArt), SANE_STATUS_GOOD);
    ASSERT_EQ(setInt("resolution", 600), SANE_STATUS_GOOD);
    // 600 dpi: a millimetre is 23.6 pixels, so offsets of 0 to 7 mm start at different bits.
    const int left = GetParam();
    setInt("tl-x", left);
    setInt("tl-y", 3);
    setInt("br-x", left + 2);
    setInt("br-y", 6);
    SANE_Status end = SANE_STATUS_GOOD;
    const std::vector<ScannedPage> pages = scanPages(32768, 1, end);
    ASSERT_EQ(pages.size(), 1u);
    expectPagesAsSent(pages, 600, false);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DriverBitOffsetTest, ::testing::Range(0, 8));

TEST_F(DriverHarness, ParametersOfARunningJobIgnoreLaterOptionChanges) {
    startEmulator(kLosslessModel);
    openDriver();
    ASSERT_EQ(setString("mode", kGrey), SANE_STATUS_GOOD);
    ASSERT_EQ(setInt("resolution", 100), SANE_STATUS_GOOD);
    setInt("br-x", 50);
    setInt("br-y", 20);
    ASSERT_EQ(driver_->start(), SANE_STATUS_GOOD);
    SANE_Parameters before{}, during{};
    ASSERT_EQ(driver_->get_parameters(&before), SANE_STATUS_GOOD);
    ASSERT_EQ(setInt("resolution", 300), SANE_STATUS_GOOD);
    ASSERT_EQ(setString("mode", kColour), SANE_STATUS_GOOD);
    ASSERT_EQ(driver_->get_parameters(&during), SANE_STATUS_GOOD);
    EXPECT_EQ(during.bytes_per_line, before.bytes_per_line);
    EXPECT_EQ(during.lines, before.lines);
    EXPECT_EQ(during.format, SANE_FRAME_GRAY);
    driver_->cancel();
    // Idle again: the next job's parameters follow the options.
    SANE_Parameters after{};
    ASSERT_EQ(driver_->get_parameters(&after), SANE_STATUS_GOOD);
    EXPECT_EQ(after.format, SANE_FRAME_RGB);
    EXPECT_EQ(after.bytes_per_line, 3 * 3 * before.bytes_per_line);
}

TEST_F(DriverHarness, CancelThenStartBeginsANewJob) {
    startEmulator(kLosslessModel);
    openDriver();
    ASSERT_EQ(setString("doc-source", "Flatbed"), SANE_STATUS_GOOD);
    setInt("br-x", 30);
    setInt("br-y", 30);
    SANE_Status end;
    ASSERT_EQ(scanPages(32768, 1, end).size(), 1u);
    driver_->cancel();
    SANE_Int n = 0;
    SANE_Byte byte;
    EXPECT_EQ(driver_->read(&byte, 1, n), SANE_STATUS_CANCELLED);
    ASSERT_EQ(scanPages(32768, 1, end).size(), 1u);
    driver_->cancel();
    EXPECT_EQ(countCommands("RESERVE"), 2u);
    EXPECT_EQ(countCommands("RELEASE"), 2u);
}

}  // namespace
}  // namespace drivertest

namespace drivertest {
namespace {

// On the feeder a listed paper width is centred: the width the front end asks for is br-x when tl-x
// is 0, and br-x - tl-x otherwise (scanimage sets br-x = tl-x + width).
struct CentringCase {
    const char* name;
    const char* source;
    int tlx, brx;              // set in this order
    int expectTlx, expectBrx;  // read back
    int infoBits;              // of the br-x set
};

const int kMoved = SANE_INFO_INEXACT | SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;

const CentringCase kCentring[] = {
    {"PaperWidthFromTheLeftEdge", "ADF Simplex", 0, 210, 3, 213, kMoved},
    {"PaperWidthFromAMovedLeftEdge", "ADF Simplex", 10, 220, 3, 213, kMoved},
    {"AlreadyCentred", "ADF Simplex", 3, 213, 3, 213, SANE_INFO_RELOAD_PARAMS},
    {"NoPaperOfThatWidth", "ADF Simplex", 0, 200, 0, 200, SANE_INFO_RELOAD_PARAMS},
    {"FlatbedNeverCentres", "Flatbed", 0, 210, 0, 210, SANE_INFO_RELOAD_PARAMS},
};

class DriverCentringTest : public DriverHarness, public ::testing::WithParamInterface<CentringCase> {};

TEST_P(DriverCentringTest, EdgesAndInfo) {
    const CentringCase& c = GetParam();
    startEmulator("feeder_sheets = 1\n");
    openDriver();
    ASSERT_EQ(setString("doc-source", c.source), SANE_STATUS_GOOD);
    ASSERT_EQ(setString("page-format", "Custom"), SANE_STATUS_GOOD);
    setInt("tl-x", c.tlx);
    int info = 0;
    ASSERT_EQ(setInt("br-x", c.brx, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(getInt("tl-x"), c.expectTlx);
    EXPECT_EQ(getInt("br-x"), c.expectBrx);
    EXPECT_EQ(info & kMoved, c.infoBits);
}

INSTANTIATE_TEST_SUITE_P(Centring, DriverCentringTest, ::testing::ValuesIn(kCentring),
                         [](const ::testing::TestParamInfo<CentringCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace drivertest
