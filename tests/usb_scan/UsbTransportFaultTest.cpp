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

TEST_F(UsbTransportFault, CancelEndsAStalledBulkRead) {
    Start("compressions = 0x01\nfault READ_IMAGE #1 delay_ms=4000");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(PC::GRAY)));
    std::thread canceller([this] {
        scanner->log().waitFor(
            [](const std::vector<scanemu::LogEntry>& e) {
                return !e.empty() && e.back().name == "READ IMAGE";
            },
            std::chrono::milliseconds(2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel.cancelled = true;
    });
    const auto start = std::chrono::steady_clock::now();
    KSRPImageBlock block;
    const KSRPRes::E r = session->getImageBlock(block);
    const long long ms = MsSince(start);
    canceller.join();
    EXPECT_EQ(KSRPRes::CANCEL, r) << KSRPRes::toString(r);
    EXPECT_LT(ms, 2000);
}

}  // namespace
}  // namespace usbscan
