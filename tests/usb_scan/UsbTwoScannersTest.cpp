// Two identical scanners on one bus, told apart by serial number only: a job on one never touches
// the other.
#include <string>
#include <vector>

#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "UsbScanFixture.h"

namespace usbscan {
namespace {

typedef KSRPParamImageComposition PC;

// The parameter: the job goes to the scanner added second.
class UsbTwoScanners : public UsbScanFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(UsbTwoScanners, AJobGoesToTheScannerOfItsSerialNumberOnly) {
    const bool second = GetParam();
    {
        UsbFixture::EmulatedScanner& a = AddScanner("usb_serial = EMU-A\ncompressions = 0x01", 2);
        UsbFixture::EmulatedScanner& b = AddScanner("usb_serial = EMU-B\ncompressions = 0x01", 7);
        UsbFixture::EmulatedScanner& used = second ? b : a;
        UsbFixture::EmulatedScanner& other = second ? a : b;
        Open(used);
        std::vector<USBSDK::SUSBDeviceInfo> found;
        ASSERT_EQ(USBSDK::SUSBRes::SUCCESS, USBSDK::SUSBDeviceFinder::FindAllDevices(found));
        EXPECT_EQ(2u, found.size());

        KSRPCapabilities caps;
        ASSERT_EQ(KSRPRes::SUCCESS, session->getCapabilitiesUSBAuto(caps));
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(PC::GRAY)));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        EXPECT_TRUE(SentRows(0) == page.rows);
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());

        EXPECT_FALSE(used.bulkCommands().empty());
        EXPECT_TRUE(other.log().entries().size() == 2u) << other.log().format();  // its two openings only
        EXPECT_TRUE(other.sentPages().empty());
        EXPECT_TRUE(other.printer().receivedOut().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Either, UsbTwoScanners, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Second" : "First";
                         });

}  // namespace
}  // namespace usbscan
