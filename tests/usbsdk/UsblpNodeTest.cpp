/*
 * Checks how usblp printer nodes are mapped to bus addresses, opened and written to. The tests add
 * emulated nodes and call SUSBLPDevice directly, with no startUsb before it. The Shim calls then
 * change how opening or writing behaves for one path.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include "Linux/USBSDK/Inner/SUSBLPDevice.h"
#include "usb_fixture/ShimControl.h"
#include "usb_fixture/UsbTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::USBSDK;
using KestrinFramework::USBSDK::Inner::SUSBLPDevice;
using UsbFixture::PrinterSetup;

namespace {

class UsblpNodeTest : public UsbFixture::UsbTest {
protected:
    // A reportedAddress of 0 lets the node answer with its own address, as lp3 is found under
    // address 5 below. Another value makes it claim that address instead.
    void addNode(uint8_t address, const char* node, uint8_t reportedAddress = 0, bool answers = true) {
        PrinterSetup setup;
        setup.address = address;
        setup.usblp = true;
        setup.usblpNode = node;
        setup.usblpReportedAddress = reportedAddress;
        setup.usblpAnswersBusAddress = answers;
        add(setup);
    }
};

TEST_F(UsblpNodeTest, TheMapKeepsTheFirstNodeOfABusAddressAndSkipsSilentOnes) {
    addNode(2, "/dev/usb/lp0");
    addNode(3, "/dev/usblp1", 2);  // claims the other device's address; /dev/usblp* are walked first
    addNode(4, "/dev/usb/lp2", 0, false);
    addNode(5, "/dev/usb/lp3");
    SUSBLPDevice::Map map;
    ASSERT_EQ(SUSBLPDevice::GetDeviceMap(map), SUSBRes::SUCCESS);
    // Four nodes leave two entries: lp0 and usblp1 both answer with address 2, of which the first
    // walked stays, and lp2 gives no answer. Nothing is filed under address 3.
    ASSERT_EQ(map.size(), 2u);
    SUSBLPDevice::SId first, last;
    first.bus = last.bus = 1;
    first.address = 2;
    last.address = 5;
    EXPECT_STREQ(map[first].c_str(), "/dev/usblp1");
    EXPECT_STREQ(map[last].c_str(), "/dev/usb/lp3");
}

TEST_F(UsblpNodeTest, OpensTheNodeOfOneDeviceByBusAddressAndIdentifiers) {
    addNode(2, "/dev/usb/lp0");
    addNode(3, "/dev/usb/lp1");
    SUSBLPDevice node;
    EXPECT_EQ(node.open(1, 3, 0x1234, 0x9999), SUSBRes::NOT_FOUND);  // the product differs
    EXPECT_FALSE(node.isOpened());
    EXPECT_EQ(node.open(1, 3, 0x1234, 0x5678), SUSBRes::SUCCESS);
    EXPECT_TRUE(node.isOpened());
    EXPECT_EQ(node.open(TKFString<char>("/dev/usb/lp9")), SUSBRes::NOT_FOUND);
    EXPECT_TRUE(node.isOpened());  // a failed open by path keeps the node

    // A refused open must be told apart from a missing node: EACCES becomes ACCESS_ERROR, not
    // NOT_FOUND.
    UsbFixture::ShimDenyOpen("/dev/usb/lp0", EACCES);
    SUSBLPDevice refused;
    EXPECT_EQ(refused.open(1, 2, 0x1234, 0x5678), SUSBRes::ACCESS_ERROR);
    EXPECT_FALSE(refused.isOpened());
}

TEST_F(UsblpNodeTest, AWriteThatMakesNoProgressEndsWithItsTimeOut) {
    addNode(2, "/dev/usb/lp0");
    SUSBLPDevice node;
    ASSERT_EQ(node.open(TKFString<char>("/dev/usb/lp0")), SUSBRes::SUCCESS);
    UsbFixture::ShimStallWrites("/dev/usb/lp0", true);
    // Starts non-zero so that the 0 after the time-out must come from write.
    uint32_t transferred = 9;
    EXPECT_EQ(node.write("0123456789", 10, 100, transferred), SUSBRes::TIMEOUT);
    EXPECT_EQ(transferred, 0u);
    UsbFixture::ShimStallWrites("/dev/usb/lp0", false);
    // At most 4 bytes are taken per write, so 10 bytes need at least three, such as 4 + 4 + 2, and
    // transferred must be their sum.
    UsbFixture::ShimLimitWrites("/dev/usb/lp0", 4);
    EXPECT_EQ(node.write("0123456789", 10, 100, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 10u);
}

}  // namespace
