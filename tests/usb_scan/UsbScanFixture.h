// A scan session over the real libusb to the scanner emulator behind an emulated USB device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Cmn/Common/SDevice.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "ksrp_session/SessionFixture.h"
#include "usb_fixture/EmulatedScanner.h"
#include "usb_fixture/UsbTest.h"

namespace usbscan {

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;
using sessiontest::Page;
using sessiontest::ReadWholePage;
using sessiontest::SentPageRows;

class UsbScanFixture : public UsbFixture::UsbTest {
protected:
    // Adds a scanner from emulator configuration text (README) at a bus address; with `usblpNode`
    // the kernel printer driver keeps its interface and the host goes through the driver's node.
    UsbFixture::EmulatedScanner& AddScanner(const std::string& configText, uint8_t address = 2,
                                            bool usblpNode = false);
    // Starts libusb, opens the device of `scanner` by its identifiers and serial number, and makes
    // the session on it.
    void Open(UsbFixture::EmulatedScanner& scanner,
              Common::USB::SUSBDeviceInfo::PortType type = Common::USB::SUSBDeviceInfo::PipesAndEPZ);
    // Both in one: a single scanner.
    void Start(const std::string& configText = "") { Open(AddScanner(configText)); }
    KSRPRes::E ReadPage(Page& page,
                        KSRPOutputConversionType::E type = KSRPOutputConversionType::RGB_TRIPLETS);
    std::vector<uint8_t> SentRows(size_t index) const;
    // Raises the cancel flag 50 ms after the scanner has taken READ IMAGE, whose answer its fault
    // script holds back, while this thread reads the block.
    struct CancelTiming {
        KSRPRes::E result;
        long long afterFlagMs;  // how long the read went on once the flag was up
    };
    CancelTiming CancelAStalledImageRead();
    void TearDown() override;

    // The record's read time-out; long, a cancel must not wait it out.
    uint32_t readCommandTimeoutMs = 400;

    std::vector<std::unique_ptr<UsbFixture::EmulatedScanner>> scanners;
    UsbFixture::EmulatedScanner* scanner = nullptr;  // the one opened
    Common::USB::SUSBDeviceInfo record;
    Common::SDevice device;
    sessiontest::CancelFlag cancel;
    sessiontest::ScriptedHostStart hostStart;
    std::unique_ptr<Inner::KSRPSessionImpl> session;
};

}  // namespace usbscan
