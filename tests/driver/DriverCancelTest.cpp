// Cancel while the job is busy elsewhere: from a second thread during the opening, mid-page in a
// back page below a Turner and a Trimmer, between pages, and from a signal handler on the reading
// thread itself. The blocked call returns CANCELLED promptly, the job ends with ABORT and RELEASE,
// and the next job is clean.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "driver/DriverHarness.h"

namespace drivertest {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Long-edge duplex with a narrow window: Device, Trimmer and Turner; 16-line blocks, so that a page
// of 40 mm at 100 dpi takes ten blocks.
const char* const kDuplexStall =
    "compressions = 0x11\nblock_lines = 16\nfeeder_sheets = 2\nfault READ_IMAGE #14 silent\n";

class DriverCancelTest : public DriverHarness {
protected:
    void openLongEdgeTrimmed() {
        openDriver();
        ASSERT_EQ(setString("doc-source", "ADF Duplex - Long-Edge Binding"), SANE_STATUS_GOOD);
        ASSERT_EQ(setString("mode", "Grayscale - 256 Levels"), SANE_STATUS_GOOD);
        ASSERT_EQ(setInt("resolution", 100), SANE_STATUS_GOOD);
        setInt("tl-x", 20);
        setInt("tl-y", 0);
        setInt("br-x", 21);
        setInt("br-y", 40);
    }

    // Reads the first page, starts the second (a back page) and reads it until the call returns
    // something other than GOOD.
    SANE_Status readIntoTheBackPage() {
        SANE_Byte buffer[4096];
        SANE_Int n = 0;
        SANE_Status s = driver_->start();
        if (s != SANE_STATUS_GOOD) return s;
        while ((s = driver_->read(buffer, sizeof buffer, n)) == SANE_STATUS_GOOD) {
        }
        if (s != SANE_STATUS_EOF) return s;
        if ((s = driver_->start()) != SANE_STATUS_GOOD) return s;
        while ((s = driver_->read(buffer, sizeof buffer, n)) == SANE_STATUS_GOOD) {
        }
        return s;
    }

    void waitForCommand(const std::string& name, size_t count) {
        ASSERT_TRUE(emulator_->log().waitFor(
            [&](const std::vector<scanemu::LogEntry>& entries) {
                size_t seen = 0;
                for (const auto& e : entries) seen += e.name == name;
                return seen >= count;
            },
            milliseconds(10000)))
            << name;
    }

    void expectJobEndedAndNextJobClean() {
        waitForCommand("RELEASE", 1);
        EXPECT_GE(countCommands("ABORT"), 1u);
        // Page two of the duplex sheet is the stalled one; a fresh job takes the second sheet.
        SANE_Status end;
        const size_t logFrom = emulator_->log().entries().size();
        const std::vector<ScannedPage> pages = scanPages(32768, 2, end);
        ASSERT_EQ(pages.size(), 2u);
        expectPagesAsSent(pages, 100, true, logFrom);
        driver_->cancel();
    }
};

TEST_F(DriverCancelTest, FromASecondThreadMidBackPage) {
    startEmulator(kDuplexStall);
    openLongEdgeTrimmed();
    auto reader = std::async(std::launch::async, [&] { return readIntoTheBackPage(); });
    waitForCommand("READ IMAGE", 14);
    std::this_thread::sleep_for(milliseconds(100));
    const Clock::time_point cancelled = Clock::now();
    driver_->cancel();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(reader.get(), SANE_STATUS_CANCELLED);
    EXPECT_LT(Clock::now() - cancelled, std::chrono::seconds(2));
    expectJobEndedAndNextJobClean();
}

std::atomic<SANEBackendVREX::Driver*> g_signalled{nullptr};

void CancelOnSignal(int) {
    if (SANEBackendVREX::Driver* d = g_signalled.load()) d->cancel();
}

TEST_F(DriverCancelTest, FromASignalHandlerOnTheReadingThread) {
    startEmulator(kDuplexStall);
    openLongEdgeTrimmed();
    struct sigaction action = {};
    action.sa_handler = CancelOnSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    g_signalled = driver_.get();

    std::promise<pthread_t> id;
    auto reader = std::async(std::launch::async, [&] {
        id.set_value(pthread_self());
        return readIntoTheBackPage();
    });
    const pthread_t readerThread = id.get_future().get();
    waitForCommand("READ IMAGE", 14);
    std::this_thread::sleep_for(milliseconds(100));
    pthread_kill(readerThread, SIGUSR2);
    const bool ended = reader.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    g_signalled = nullptr;
    sigaction(SIGUSR2, &previous, nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(reader.get(), SANE_STATUS_CANCELLED);
    expectJobEndedAndNextJobClean();
}

TEST_F(DriverCancelTest, FromASecondThreadWhileTheJobOpens) {
    startEmulator("compressions = 0x11\nwarm_up_ms = 8000\n");
    openDriver();
    setInt("br-x", 20);
    setInt("br-y", 20);
    auto starter = std::async(std::launch::async, [&] { return driver_->start(); });
    waitForCommand("RESERVE", 1);
    std::this_thread::sleep_for(milliseconds(300));
    const Clock::time_point cancelled = Clock::now();
    driver_->cancel();
    ASSERT_EQ(starter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(Clock::now() - cancelled, std::chrono::seconds(2));
    EXPECT_EQ(starter.get(), SANE_STATUS_CANCELLED);
    // Idle again: a read says so, and nothing of the job is left.
    SANE_Byte byte;
    SANE_Int n = 0;
    EXPECT_EQ(driver_->read(&byte, 1, n), SANE_STATUS_CANCELLED);
}

TEST_F(DriverCancelTest, BetweenPagesEndsTheJobAtOnce) {
    startEmulator("compressions = 0x11\nfeeder_sheets = 3\n");
    openDriver();
    ASSERT_EQ(setString("doc-source", "ADF Simplex"), SANE_STATUS_GOOD);
    setInt("br-x", 30);
    setInt("br-y", 30);
    SANE_Status end;
    ASSERT_EQ(scanPages(32768, 1, end).size(), 1u);
    EXPECT_EQ(countCommands("RELEASE"), 0u);
    driver_->cancel();
    EXPECT_EQ(countCommands("RELEASE"), 1u);
    SANE_Byte byte;
    SANE_Int n = 0;
    EXPECT_EQ(driver_->read(&byte, 1, n), SANE_STATUS_CANCELLED);
    EXPECT_EQ(scanPages(32768, 1, end).size(), 1u);
}

}  // namespace
}  // namespace drivertest
