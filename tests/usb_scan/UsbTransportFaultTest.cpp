// Faults of the USB link from the emulator's fault script: each ends in the session's documented
// result within a bounded time, and a fault the link recovers from still gives the whole page.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UsbScanFixture.h"

namespace usbscan {
namespace {

typedef KSRPParamImageComposition PC;

struct FaultCase {
    const char* name;
    const char* fault;
    KSRPRes::E result;  // of reading the first page
};

class UsbTransportFault : public UsbScanFixture, public ::testing::WithParamInterface<FaultCase> {};

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST_P(UsbTransportFault, EndsInTheDocumentedResult) {
    const FaultCase& c = GetParam();
    Start(std::string("compressions = 0x01\n") + "fault " + c.fault);
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(PC::GRAY)));
    const auto start = std::chrono::steady_clock::now();
    Page page;
    const KSRPRes::E r = ReadPage(page);
    EXPECT_EQ(c.result, r) << KSRPRes::toString(r);
    if (c.result == KSRPRes::SUCCESS) {
        EXPECT_TRUE(SentRows(0) == page.rows);
    }
    EXPECT_LT(MsSince(start), 5000);
    // Closing after a fault neither hangs nor crashes.
    const auto closing = std::chrono::steady_clock::now();
    session->close();
    EXPECT_LT(MsSince(closing), 5000);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsbTransportFault,
    ::testing::Values(
        // The block arrives in pieces, each ended by a short packet: the host reads on.
        FaultCase{"ShortPacketInABlock", "READ_IMAGE #2 short_packet=100", KSRPRes::SUCCESS},
        FaultCase{"OneByteTransfers", "READ #1-3 split", KSRPRes::SUCCESS},
        // A broken pipe and a device that is gone are a lost link.
        FaultCase{"StalledBulkIn", "READ_IMAGE #2 stall", KSRPRes::DEVICE_IO_ERROR},
        FaultCase{"UnpluggedMidPage", "READ_IMAGE #2 unplug_after=1000", KSRPRes::DEVICE_IO_ERROR},
        FaultCase{"UnpluggedBetweenBlocks", "READ #2 unplug_after=0", KSRPRes::DEVICE_IO_ERROR},
        FaultCase{"BulkInTimeOut", "READ_IMAGE #2 silent", KSRPRes::DEVICE_TIMEOUT}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The bulk read waits with the port's 5 s time-out for an answer that never comes: the flag must end
// the wait itself, not the session between two short reads.
TEST_F(UsbTransportFault, CancelEndsAStalledBulkRead) {
    readCommandTimeoutMs = 5000;
    Start("compressions = 0x01\nfault READ_IMAGE #1 silent");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(PC::GRAY)));
    const CancelTiming t = CancelAStalledImageRead();
    EXPECT_EQ(KSRPRes::CANCEL, t.result) << KSRPRes::toString(t.result);
    EXPECT_LT(t.afterFlagMs, 400);
    // The closing commands sent after the flag still got their answers.
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    ASSERT_FALSE(scanner->bulkCommands().empty());
    EXPECT_EQ("RELEASE", scanner->bulkCommands().back());
}

}  // namespace
}  // namespace usbscan
