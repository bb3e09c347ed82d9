// The backend's Device over USB by its SANE name, and its USB reset, which must hit only the very
// device of the handle when two identical scanners sit on the bus.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/cutter.h"
#include "backend/device.h"
#include "usb_fixture/EmulatedScanner.h"
#include "usb_fixture/UsbTest.h"

namespace usbscan {
namespace {

using namespace KestrinFramework::KSRPSDK;
typedef KSRPParamImageComposition PC;

bool WasReset(UsbFixture::EmulatedScanner& s) {
    const std::vector<std::string> e = s.printer().events();
    return std::find(e.begin(), e.end(), "RESET") != e.end();
}

class UsbDevice : public UsbFixture::UsbTest {
protected:
    // Two scanners alike but for their serial numbers (EMU-A, EMU-B) and bus addresses.
    void AddPair(const std::string& configText = "") {
        for (const char* serial : {"EMU-A", "EMU-B"}) {
            scanemu::EmulatorConfig config;
            std::string error;
            ASSERT_TRUE(scanemu::parseConfigText(configText + "\nusb_serial = " + serial, config, error))
                << error;
            scanners.emplace_back(
                new UsbFixture::EmulatedScanner(*bus, config, uint8_t(2 + scanners.size())));
        }
        startUsb();
    }
    void TearDown() override {
        device.reset();
        scanners.clear();
        UsbTest::TearDown();
    }

    // A grey flatbed page of 200 x 150 pixels, up to its first read.
    void StartGreyPage() {
        KSRPParameters p;
        p.xResolution = KSRPParamResolution::E(100);
        p.yResolution = KSRPParamResolution::E(100);
        p.imageComposition = PC::GRAY;
        p.documentSource = KSRPParamSourceType::FLATBED;
        p.width = KSRPFIX(2, 0);
        p.length = KSRPFIX(1, 50);
        ASSERT_EQ(SANE_STATUS_GOOD,
                  device->start(p, 1, 1, new SANEBackendVREX::Cutter(width, width, 8, 1, 1, 0xFF, false),
                                width * lines));
        ASSERT_EQ(SANEBackendVREX::ssData, device->startPage());
    }

    static const unsigned long width = 200, lines = 150;
    std::vector<std::unique_ptr<UsbFixture::EmulatedScanner>> scanners;
    std::unique_ptr<SANEBackendVREX::Device> device;
};

struct ResetCase {
    const char* name;
    const char* serial;
    bool resetsA, resetsB;
};

class UsbReset : public UsbDevice, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(UsbReset, OnlyTheNamedDeviceIsReset) {
    AddPair();
    SANEBackendVREX::reset_usb(0x1234, 0x5678, GetParam().serial);
    EXPECT_EQ(GetParam().resetsA, WasReset(*scanners[0]));
    EXPECT_EQ(GetParam().resetsB, WasReset(*scanners[1]));
}

INSTANTIATE_TEST_SUITE_P(Serials, UsbReset,
                         ::testing::Values(ResetCase{"First", "EMU-A", true, false},
                                           ResetCase{"Second", "EMU-B", false, true},
                                           // The identifiers alone name both: neither is reset.
                                           ResetCase{"NoSerial", "", false, false},
                                           ResetCase{"UnknownSerial", "EMU-C", false, false}),
                         [](const ::testing::TestParamInfo<ResetCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(UsbDevice, AJobByTheSaneNameThenACancelThatCannotEndItResetsOnlyThatScanner) {
    // The abort that ends the cancelled job meets a stalled pipe: the job cannot be ended cleanly.
    AddPair("compressions = 0x01\nfault ABORT * stall");
    device.reset(new SANEBackendVREX::Device("usb;1234;5678;EMU-B"));
    KSRPCapabilities caps;
    ASSERT_EQ(SANE_STATUS_GOOD, device->open(caps));

    ASSERT_NO_FATAL_FAILURE(StartGreyPage());
    std::vector<uint8_t> page, buf(4096);
    for (int i = 0; i < 100; ++i) {  // a bound against a runaway only
        size_t len = 0;
        if (device->read(buf.data(), buf.size(), len) != SANEBackendVREX::ssData) break;
        page.insert(page.end(), buf.begin(), buf.begin() + long(len));
    }
    const std::vector<scanemu::SentPage> sent = scanners[1]->sentPages();
    ASSERT_EQ(1u, sent.size());
    EXPECT_TRUE(scanemu::renderRows(sent[0].layout, 0, sent[0].layout.lines) == page);
    EXPECT_TRUE(scanners[0]->bulkCommands().empty());

    device->cancel();
    EXPECT_FALSE(WasReset(*scanners[0]));
    EXPECT_TRUE(WasReset(*scanners[1]));
}

// The scanner never answers the block's announcement, and the bulk read would wait out the port's
// time-out: a cancel from another thread ends it within a second, and the job closes cleanly.
TEST_F(UsbDevice, ACancelFromAnotherThreadEndsAStalledBulkRead) {
    typedef std::chrono::steady_clock Clock;
    AddPair("compressions = 0x01\nfault READ_IMAGE #1 silent");
    device.reset(new SANEBackendVREX::Device("usb;1234;5678;EMU-A"));
    KSRPCapabilities caps;
    ASSERT_EQ(SANE_STATUS_GOOD, device->open(caps));
    ASSERT_NO_FATAL_FAILURE(StartGreyPage());
    std::atomic<Clock::rep> cancelledAt{0};
    std::thread canceller([&] {
        scanners[0]->log().waitFor(
            [](const std::vector<scanemu::LogEntry>& e) {
                return !e.empty() && e.back().name == "READ IMAGE";
            },
            std::chrono::milliseconds(3000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelledAt = Clock::now().time_since_epoch().count();
        device->cancel();
    });
    std::vector<uint8_t> buf(4096);
    size_t len = 0;
    const SANEBackendVREX::StreamStatus s = device->read(buf.data(), buf.size(), len);
    const Clock::time_point end = Clock::now();
    canceller.join();
    const Clock::time_point cancelled{Clock::duration(cancelledAt.load())};
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(end - cancelled).count(), 1000);
    EXPECT_EQ(SANEBackendVREX::ssError, s);
    EXPECT_EQ(SANE_STATUS_CANCELLED, device->saneStatus());
    // ABORT and RELEASE, sent after the cancel, still got their answers: no reset was needed.
    const std::vector<std::string> commands = scanners[0]->bulkCommands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ("ABORT", commands[commands.size() - 2]);
    EXPECT_EQ("RELEASE", commands.back());
    EXPECT_FALSE(WasReset(*scanners[0]));
}

}  // namespace
}  // namespace usbscan
