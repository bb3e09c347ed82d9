// Faults of the emulator's script reach the Driver as the right SANE status, the job ends with ABORT
// and RELEASE, and the next job is clean.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/DriverHarness.h"

namespace drivertest {
namespace {

struct FaultCase {
    const char* name;
    const char* fault;
    bool atStart;  // the status comes from start, else from a read
    SANE_Status status;
    const char* statusText;
    bool released;  // the job's RELEASE reaches the scanner (not over a connection it closed)
};

const FaultCase kFaults[] = {
    {"JamAtPositioning", "fault OBJECT_POSITION #1 state=DOCUMENT_JAM", true, SANE_STATUS_JAMMED, "", true},
    {"CoverOpenAtPositioning", "fault OBJECT_POSITION #1 state=COVER_OPEN", true, SANE_STATUS_COVER_OPEN, "",
     true},
    {"JamMidPage", "fault READ #3 state=DOCUMENT_JAM", false, SANE_STATUS_JAMMED, "", true},
    {"ConnectionLostMidBlock", "fault READ_IMAGE #2 close_after=17", false, SANE_STATUS_IO_ERROR, "", false},
    {"Banknote", "fault READ #2 state=BANKNOTE", false, SANE_STATUS_IO_ERROR,
     "Job canceled due to Banknote detection", true},
};

class DriverFaultTest : public DriverHarness, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DriverFaultTest, StatusThenACleanJob) {
    const FaultCase& c = GetParam();
    startEmulator(std::string("compressions = 0x11\nblock_lines = 16\n") + c.fault + "\n");
    openDriver();
    ASSERT_EQ(setString("doc-source", "Flatbed"), SANE_STATUS_GOOD);
    ASSERT_EQ(setString("mode", "Grayscale - 256 Levels"), SANE_STATUS_GOOD);
    ASSERT_EQ(setInt("resolution", 100), SANE_STATUS_GOOD);
    setInt("br-x", 60);
    setInt("br-y", 60);

    SANE_Status status = driver_->start();
    if (!c.atStart) {
        ASSERT_EQ(status, SANE_STATUS_GOOD);
        SANE_Byte buffer[4096];
        SANE_Int n = 0;
        do {
            status = driver_->read(buffer, sizeof buffer, n);
        } while (status == SANE_STATUS_GOOD);
    }
    EXPECT_EQ(status, c.status);
    char text[256];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(driver_->control_option(-2, SANE_ACTION_GET_VALUE, text, nullptr), SANE_STATUS_GOOD);
    EXPECT_STREQ(text, c.statusText);
    // Only the text and its NUL are written.
    EXPECT_EQ(text[std::strlen(c.statusText) + 1], 'x');

    driver_->cancel();
    if (c.released) {
        EXPECT_EQ(countCommands("RELEASE"), 1u);
    }
    SANE_Status end;
    const std::vector<ScannedPage> pages = scanPages(32768, 1, end);
    ASSERT_EQ(pages.size(), 1u);
    expectPagesAsSent(pages, 100, false);
    driver_->cancel();
}

INSTANTIATE_TEST_SUITE_P(Faults, DriverFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) {
                             return std::string(i.param.name);
                         });

// A first start that fails leaves the handle idle: starting again opens a new job rather than asking
// for a next page of a job that never opened.
TEST_F(DriverHarness, RetriedStartAfterAFailedFirstStartOpensANewJob) {
    startEmulator("compressions = 0x11\nfault OBJECT_POSITION #1 state=DOCUMENT_JAM\n");
    openDriver();
    ASSERT_EQ(setString("doc-source", "Flatbed"), SANE_STATUS_GOOD);
    setInt("br-x", 30);
    setInt("br-y", 30);
    EXPECT_EQ(driver_->start(), SANE_STATUS_JAMMED);
    SANE_Status end;
    EXPECT_EQ(scanPages(32768, 1, end).size(), 1u);
    EXPECT_EQ(countCommands("RESERVE"), 2u);
}

// A device that names none of the four compositions has no frame format: start refuses.
TEST_F(DriverHarness, UnknownCompositionIsRefusedAtStart) {
    startEmulator("compositions = 0x00\n");
    openDriver();
    EXPECT_EQ(driver_->start(), SANE_STATUS_INVAL);
    EXPECT_EQ(countCommands("RESERVE"), 0u);
}

}  // namespace
}  // namespace drivertest
