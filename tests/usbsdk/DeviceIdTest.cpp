/*
 * Checks how a printer's device ID text is obtained and cut to size. DeviceIdTest supplies a
 * printer that answers libusb and its usblp node differently, so the text found tells which way
 * was taken, while the recorded control requests tell how often and for how many bytes the device
 * was asked. Those tests add their printer before startUsb() and search after it. The last group
 * opens the node itself and reads the ID there, without startUsb().
 */
#include <gtest/gtest.h>

#include <string>

#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "Linux/USBSDK/Inner/SUSBLPDevice.h"
#include "usb_fixture/UsbTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::USBSDK;
using UsbFixture::Bytes;
using UsbFixture::DeviceIdReply;
using UsbFixture::PrinterSetup;

namespace {

const char* const kNodeId = "MFG:Node;MDL:Via usblp;";

// The length bytes are given by hand and nothing corrects them, so a reply can lie about its size.
// Each int is cut to a byte, and the text follows without a terminating zero.
Bytes Raw(std::initializer_list<int> bytes, const std::string& text = "") {
    Bytes b;
    for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// 0xA1 with request 0 is the printer class's GET_DEVICE_ID. The lengths are those the host asked
// for, in order of arrival, so {256, 302} means a second, longer ask.
std::vector<uint16_t> DeviceIdRequestLengths(UsbFixture::EmulatedPrinter& printer) {
    std::vector<uint16_t> lengths;
    for (const UsbFixture::ControlRequest& r : printer.controlRequests())
        if (r.requestType == 0xA1 && r.request == 0) lengths.push_back(r.length);
    return lengths;
}

class DeviceIdTest : public UsbFixture::UsbTest {
protected:
    // A printer whose node answers with kNodeId, so that a failed libusb request shows as that text.
    PrinterSetup WithNode(const Bytes& reply) {
        PrinterSetup setup;
        setup.deviceIdReply = reply;
        setup.usblp = true;
        // Lets libusb claim the interface although the driver is bound, so the reply under test is
        // tried before the node's.
        setup.claimBlockedByDriver = false;
        setup.usblpDeviceIdReply = DeviceIdReply(kNodeId);
        return setup;
    }
    SUSBDeviceInfo FindOnly() {
        std::vector<SUSBDeviceInfo> found;
        EXPECT_EQ(SUSBDeviceFinder::FindAllDevices(found), SUSBRes::SUCCESS);
        EXPECT_EQ(found.size(), 1u);
        // EXPECT_EQ does not end the function, so an empty result must not be indexed.
        return found.empty() ? SUSBDeviceInfo() : found[0];
    }
};

struct IdCase {
    const char* name;
    Bytes reply;
    std::string expected;
    // The finder cases compare this list with the lengths asked for. The node cases only look at
    // whether it is empty: empty means the read must fail.
    std::vector<uint16_t> requests;
};
// GoogleTest finds this by argument-dependent lookup and shows the name in place of the raw bytes.
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceIdLengthTest : public DeviceIdTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(DeviceIdLengthTest, TakesTheTextTheLengthAndTheReplyAllowOrFallsBackToTheNode) {
    UsbFixture::EmulatedPrinter& printer = add(WithNode(GetParam().reply));
    startUsb();
    EXPECT_EQ(FindOnly().deviceId().c_str(), GetParam().expected);
    EXPECT_EQ(DeviceIdRequestLengths(printer), GetParam().requests);
}

// With its two length bytes the reply is 300 bytes long, more than the first ask of 256; the
// second ask is then for 300 + 2 = 302.
const std::string k298(298, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceIdLengthTest,
    ::testing::Values(IdCase{"Plain", DeviceIdReply("MFG:A;MDL:B;"), "MFG:A;MDL:B;", {256}},
                      IdCase{"OnlyTheLength", Raw({0x00, 0x02}), "", {256}},
                      IdCase{"ZeroAfterTheLength", Raw({0x00, 0x08, 0}, "MDL:"), "", {256}},
                      IdCase{"FewerThanTwoBytes", Raw({0x00}), kNodeId, {256}},
                      IdCase{"LengthBelowItsOwnSize", Raw({0x00, 0x01}, "MDL:X;"), kNodeId, {256}},
                      // The length says 100, the device sent 8 bytes.
                      IdCase{"LengthBeyondTheReply", Raw({0x00, 100}, "MDL:X;"), "MDL:X;", {256}},
                      IdCase{"AskedAgainWithItsLength", DeviceIdReply(k298), k298, {256, 302}},
                      // libusb refuses control transfers beyond 4 KiB; the node is asked instead.
                      IdCase{"HugeLength", Raw({0xFF, 0xFF}, "MDL:X;"), kNodeId, {256}}));

TEST_F(DeviceIdTest, ALengthThatGrowsOnTheSecondAskIsABadResponse) {
    UsbFixture::EmulatedPrinter& printer = add(WithNode(DeviceIdReply(k298)));
    printer.setControlHandler([](const UsbFixture::ControlRequest& r, Bytes& reply, int&) {
        // Returning false leaves the first ask of 256 to the reply from the setup, which announces
        // 300 bytes. Only the second ask meets the longer one, announcing 302.
        if (r.requestType != 0xA1 || r.length != 302) return false;
        reply = DeviceIdReply(k298 + "yy");  // 0x01 0x2E
        return true;
    });
    startUsb();
    EXPECT_STREQ(FindOnly().deviceId().c_str(), kNodeId);
    EXPECT_EQ(DeviceIdRequestLengths(printer), (std::vector<uint16_t>{256, 302}));
}

TEST_F(DeviceIdTest, TheExtendedIdIsReadWithTheDriverDetachedAndGivenBack) {
    PrinterSetup setup;
    setup.usblp = true;  // the bound driver keeps libusb out: the ID comes through the node
    setup.deviceIdReply = DeviceIdReply("MFG:Maker;CMD:ABC, EXT;MDL:M;");
    setup.extendedIdReply = Raw({}, "EXTID:1;");
    // The zeros behind the text must not become part of the ID.
    setup.extendedIdReply.resize(40, 0);
    UsbFixture::EmulatedPrinter& printer = add(setup);
    startUsb();
    const SUSBDeviceInfo info = FindOnly();
    EXPECT_STREQ(info.extendedDeviceId().c_str(), "EXTID:1;");
    // No clearRecords() came before, so this is everything since the printer was added: finding it
    // detached nothing, and only the extended request took the driver away, for one claim.
    EXPECT_EQ(printer.events(), (std::vector<std::string>{"DISCONNECT 0", "CLAIM 0", "CONTROL c1 e0",
                                                          "RELEASE 0", "CONNECT 0"}));
    const std::vector<UsbFixture::ControlRequest> requests = printer.controlRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().value, 0x0100);
    EXPECT_EQ(requests.back().index, 0);
    EXPECT_EQ(requests.back().length, 255);
    EXPECT_TRUE(printer.usblpNodePresent());
    SUSBDeviceInfo copy = info;
    EXPECT_STREQ(copy.extendedDeviceId().c_str(), "EXTID:1;");
}

TEST_F(DeviceIdTest, WithoutExtInTheCommandSetNoExtendedRequestIsSent) {
    PrinterSetup setup;
    // EXTENDED merely starts with EXT, so a search for the bare letters would wrongly match. The
    // extended reply is set all the same, so that a request sent by mistake would yield text.
    setup.deviceIdReply = DeviceIdReply("MFG:Maker;CMD:ABC,EXTENDED;");
    setup.extendedIdReply = Raw({}, "EXTID:1;");
    UsbFixture::EmulatedPrinter& printer = add(setup);
    startUsb();
    EXPECT_TRUE(FindOnly().extendedDeviceId().isEmpty());
    for (const UsbFixture::ControlRequest& r : printer.controlRequests()) EXPECT_NE(r.request, 0xE0);
}

// ---- The node's own device-ID request -----------------------------------------------------------

class NodeIdTest : public DeviceIdTest, public ::testing::WithParamInterface<IdCase> {};

// The ID starts as "old", so a successful read has to replace it even when the reply holds no
// text, as in OnlyTheLength.
TEST_P(NodeIdTest, ReadsTheIdThroughTheDriverRequest) {
    PrinterSetup setup;
    setup.usblp = true;
    setup.usblpDeviceIdReply = GetParam().reply;
    add(setup);
    Inner::SUSBLPDevice node;
    ASSERT_EQ(node.open(TKFString<char>("/dev/usb/lp0")), SUSBRes::SUCCESS);
    TKFString<char> id("old");
    const SUSBRes::E r = node.getDeviceId(id);
    if (GetParam().requests.empty()) {
        EXPECT_EQ(r, SUSBRes::UNKNOWN);
    } else {
        EXPECT_EQ(r, SUSBRes::SUCCESS);
        EXPECT_EQ(id.c_str(), GetParam().expected);
    }
}

// Unlike the libusb way, 0xFFFF is accepted here and the text ends where the reply does. A length
// of 1, less than its own two bytes, is refused with UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Cases, NodeIdTest,
                         ::testing::Values(IdCase{"Plain", DeviceIdReply("MFG:A;"), "MFG:A;", {1}},
                                           IdCase{"OnlyTheLength", Raw({0x00, 0x02}), "", {1}},
                                           IdCase{
                                               "LengthBelowItsOwnSize", Raw({0x00, 0x01}, "MDL:X;"), "", {}},
                                           IdCase{"Long", DeviceIdReply(k298), k298, {1}},
                                           IdCase{"HugeLength", Raw({0xFF, 0xFF}, "MDL:X;"), "MDL:X;", {1}}));

}  // namespace
