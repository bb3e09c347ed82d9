/*
 * Builds the emulated scanners, opens one of them through the SDevice and puts a scan session on
 * top, then takes it all down after each test. A test calls AddScanner for each device and then
 * Open, which sets the scanner, record, device and session that the other helpers use. The session
 * and the device share one cancel flag, so raising it reaches both the command logic and a
 * transfer that is blocked.
 */
#include "UsbScanFixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace usbscan {

UsbFixture::EmulatedScanner& UsbScanFixture::AddScanner(const std::string& configText, uint8_t address,
                                                        bool usblpNode) {
    scanemu::EmulatorConfig config;
    std::string error;
    // A googletest ASSERT needs a void function, so a bad configuration text is recorded as a
    // failure here and the scanner is still built.
    EXPECT_TRUE(scanemu::parseConfigText(configText, config, error)) << error;
    scanners.emplace_back(new UsbFixture::EmulatedScanner(*bus, config, address, usblpNode));
    return *scanners.back();
}

void UsbScanFixture::Open(UsbFixture::EmulatedScanner& target, Common::USB::SUSBDeviceInfo::PortType type) {
    scanner = &target;
    startUsb();
    // A record as the backend builds one from a device name: identifiers and serial, found by search.
    const UsbFixture::PrinterSetup& setup = target.printer().setup();
    record.vendorId = setup.vendorId;
    record.productId = setup.productId;
    record.serialNumber = setup.serial.c_str();
    record.portType = type;
    record.readCommandTimeout = readCommandTimeoutMs;
    record.writeCommandTimeout = 1000;
    record.errorRetryCount = 1;
    record.errorRetryPause = 20;
    record.wholeTimeout = 5000;
    // As the backend's session does: the cancel flag also ends a blocked transfer.
    device.setInterruptFlag(&cancel.cancelled);
    ASSERT_EQ(Common::SDeviceRes::SUCCESS, device.open(record));

    session = sessiontest::MakeSession(device, cancel, hostStart);
}

UsbScanFixture::CancelTiming UsbScanFixture::CancelAStalledImageRead() {
    typedef std::chrono::steady_clock Clock;
    std::atomic<long long> flaggedAt{0};
    std::thread canceller([this, &flaggedAt] {
        scanner->log().waitFor(
            [](const std::vector<scanemu::LogEntry>& e) {
                // The empty test must come first, as back() on an empty log is undefined.
                return !e.empty() && e.back().name == "READ IMAGE";
            },
            std::chrono::milliseconds(2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Stamped before the flag goes up, so the measured time covers the whole reaction to it.
        flaggedAt = Clock::now().time_since_epoch().count();
        cancel.cancelled = true;
    });
    KSRPImageBlock block;
    const KSRPRes::E r = session->getImageBlock(block);
    const Clock::time_point end = Clock::now();
    // Joining first guarantees that flaggedAt has been written; a read that fails early could
    // otherwise be measured against 0.
    canceller.join();
    const Clock::time_point flagged{Clock::duration(flaggedAt.load())};
    return CancelTiming{r, std::chrono::duration_cast<std::chrono::milliseconds>(end - flagged).count()};
}

void UsbScanFixture::TearDown() {
    // The order matters: the session works on the device, and the logs must be read while the
    // scanners still exist.
    session.reset();
    device.close();
    for (const auto& s : scanners)
        for (const std::string& v : s->log().violations()) ADD_FAILURE() << "violation: " << v;
    scanners.clear();
    UsbTest::TearDown();
}

KSRPRes::E UsbScanFixture::ReadPage(Page& page, KSRPOutputConversionType::E type) {
    return ReadWholePage(*session, type, page);
}

std::vector<uint8_t> UsbScanFixture::SentRows(size_t index) const {
    return SentPageRows(scanner->sentPages(), index);
}

}  // namespace usbscan
