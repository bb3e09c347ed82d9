// Whole jobs through the kernel printer driver's node, when the driver will not let go of the
// scanner's interface: the control requests still reach the device, and each page arrives as the
// emulator sent it.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UsbScanFixture.h"

namespace usbscan {
namespace {

typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

class UsbNodeJob : public UsbScanFixture {
protected:
    // The device's own bulk IN endpoint was never asked for data.
    bool BulkInUntouched() {
        for (const std::string& e : scanner->printer().events())
            if (e.rfind("IN ", 0) == 0 || e.rfind("CLAIM", 0) == 0) return false;
        return true;
    }
};

TEST_F(UsbNodeJob, AFeederJobArrivesWholeThroughTheNode) {
    Open(AddScanner("compressions = 0x01\nfeeder_sheets = 2\nrecord_blocks = yes\n", 2, true));
    scanner->printer().clearRecords();
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(PC::GRAY, PS::ADF)));
    for (unsigned n = 0; n < 2; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        ASSERT_EQ(n + 1, scanner->sentPages().size());
        EXPECT_EQ(150u, page.lines);
        EXPECT_TRUE(SentRows(n) == page.rows);
        bool more = false;
        ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
        EXPECT_EQ(n == 0, more);
    }
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    // The capabilities came over the control endpoint, the scan over the node.
    EXPECT_FALSE(scanner->controlCommands().empty());
    ASSERT_FALSE(scanner->bulkCommands().empty());
    EXPECT_EQ("RELEASE", scanner->bulkCommands().back());
    EXPECT_TRUE(BulkInUntouched());
    EXPECT_TRUE(scanner->printer().usblpNodePresent());
}

// The node's read waits in poll with the port's 5 s time-out; a cancel must end that wait itself,
// long before the device would answer.
TEST_F(UsbNodeJob, CancelEndsAStalledNodeRead) {
    readCommandTimeoutMs = 5000;
    Open(AddScanner("compressions = 0x01\nfault READ_IMAGE #1 silent", 2, true));
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(PC::GRAY)));
    const CancelTiming t = CancelAStalledImageRead();
    EXPECT_EQ(KSRPRes::CANCEL, t.result) << KSRPRes::toString(t.result);
    EXPECT_LT(t.afterFlagMs, 400);
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    ASSERT_FALSE(scanner->bulkCommands().empty());
    EXPECT_EQ("RELEASE", scanner->bulkCommands().back());
    EXPECT_TRUE(BulkInUntouched());
}

}  // namespace
}  // namespace usbscan
