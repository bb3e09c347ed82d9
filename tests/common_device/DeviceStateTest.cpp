// The device's life: opening, failed opens, the closing state after a lost link, and closing.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;
using fake::Kind;
using fake::Step;

// Follows an SDevice through closed, open and closing, and checks what transfers return and how
// many ports the fake link has made and still has alive. A read, write or endpoint zero request
// that gets CORRUPTED from the port moves the device from open to closing: the port is gone,
// isOpened still answers true, and transfers give IO_ERROR where a closed device gives MISUSE.
// Calling open does not lead out of that state, so the tests close first. TryEveryTransfer asks
// for five kinds of transfer in one go to compare the states.
typedef DeviceTest DeviceState;

namespace {

// Every kind of transfer once, with the results in call order.
std::vector<SDeviceRes::E> TryEveryTransfer(SDevice& device) {
    const SConstByteRange range = {"x", 1};
    char buffer[4];
    // Starts at 7 so that the zero expected at the end can only come from a refused call having
    // cleared it.
    uint32_t done = 7;
    std::vector<SDeviceRes::E> results;
    results.push_back(device.writeGather(&range, 1, done, true));
    results.push_back(device.read(buffer, 4, done, true));
    results.push_back(device.readOnce(buffer, 4, done, true));
    results.push_back(device.executeGather(&range, buffer, 1, 4, done, true));
    results.push_back(device.requestOnEndPointZero(0xC1, 0x99, 0, 0, buffer, 4, done, 1000, true));
    EXPECT_EQ(done, 0u);
    return results;
}

}  // namespace

TEST_F(DeviceState, ClosedDeviceRefusesEveryTransferAsMisuse) {
    EXPECT_FALSE(device.isOpened());
    EXPECT_EQ(TryEveryTransfer(device), std::vector<SDeviceRes::E>(5, SDeviceRes::MISUSE));
    EXPECT_FALSE(device.resetReadBuffer());
    TKFString<char> address;
    EXPECT_FALSE(device.getLocalIpAddress(address));
    EXPECT_TRUE(device.close());
    EXPECT_EQ(link.portsMade, 0);
}

TEST_F(DeviceState, OpenTakesTheRecordsSettingsAndForwardsToThePort) {
    info.wholeTimeout = 1234;
    openDevice();
    EXPECT_TRUE(device.isOpened());
    uint32_t whole = 0;
    device.getWholeTimeout(whole);
    EXPECT_EQ(whole, 1234u);

    EXPECT_TRUE(device.resetReadBuffer());
    EXPECT_EQ(link.callsOf(Kind::RESET).size(), 1u);
    TKFString<char> text;
    EXPECT_TRUE(device.getLocalIpAddress(text));
    EXPECT_STREQ(text.c_str(), "127.0.0.1");
    SStaticBuffer<unsigned char, 4, 0> v4;
    EXPECT_TRUE(device.getLocalIpAddress(v4));
    EXPECT_EQ(v4[0], 127);
    SStaticBuffer<unsigned char, 16, 0> v6;
    EXPECT_FALSE(device.getLocalIpAddress(v6));

    // A second open with another record changes nothing.
    fake::Link other;
    fake::FakeDeviceInfo otherInfo(other);
    // This record asks for 1 ms where the first asked for 1234, so a device that took it would
    // show. The SUCCESS below means just that the device is open.
    otherInfo.wholeTimeout = 1;
    EXPECT_EQ(device.open(otherInfo), SDeviceRes::SUCCESS);
    EXPECT_EQ(other.portsMade, 0);
    device.getWholeTimeout(whole);
    EXPECT_EQ(whole, 1234u);

    EXPECT_TRUE(device.close());
    EXPECT_FALSE(device.isOpened());
    EXPECT_EQ(link.portsAlive, 0);
    // Closing puts the settings back to their defaults, 60000 ms for the whole operation.
    device.getWholeTimeout(whole);
    EXPECT_EQ(whole, 60000u);
}

TEST_F(DeviceState, FailedPortOpenReleasesThePortAndTranslatesTheResult) {
    struct Case {
        SDevicePortRes::E port;
        SDeviceRes::E device;
    };
    const Case cases[] = {
        {SDevicePortRes::ACCESS_ERROR, SDeviceRes::ACCESS_ERROR},
        {SDevicePortRes::TIMEOUT, SDeviceRes::TIMEOUT},
        {SDevicePortRes::CORRUPTED, SDeviceRes::IO_ERROR},
        {static_cast<SDevicePortRes::E>(8), SDeviceRes::UNKNOWN},
    };
    // Differs from the default of 60000, so reading the default after a failed open shows that the
    // record's settings did not stay in the device.
    info.wholeTimeout = 5;
    for (const Case& c : cases) {
        link.openResult = c.port;
        EXPECT_EQ(device.open(info), c.device);
        EXPECT_FALSE(device.isOpened());
        EXPECT_EQ(link.portsAlive, 0);
        uint32_t whole = 0;
        device.getWholeTimeout(whole);
        EXPECT_EQ(whole, 60000u);
    }
    // The closing state is not entered by a failed open.
    link.openResult = SDevicePortRes::SUCCESS;
    openDevice();
}

TEST_F(DeviceState, LostLinkLeavesAnOpenLookingDeviceThatFailsUntilClosed) {
    openDevice();
    link.script(1, Step{SDevicePortRes::CORRUPTED, 0});
    char buffer[4];
    uint32_t done = 0;
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::IO_ERROR);
    EXPECT_EQ(link.portsAlive, 0);  // the port is closed and given back at once
    EXPECT_TRUE(device.isOpened());

    // In the closing state open returns SUCCESS without making a port or reviving the device, so
    // portsMade stays at 1 and the transfers after it still fail. A caller has to close first; the
    // open after that makes the second port and reads work again.
    EXPECT_EQ(device.open(info), SDeviceRes::SUCCESS);
    EXPECT_EQ(link.portsMade, 1);
    EXPECT_EQ(TryEveryTransfer(device), std::vector<SDeviceRes::E>(5, SDeviceRes::IO_ERROR));
    EXPECT_FALSE(device.resetReadBuffer());
    TKFString<char> address;
    EXPECT_FALSE(device.getLocalIpAddress(address));

    EXPECT_TRUE(device.close());
    EXPECT_FALSE(device.isOpened());
    openDevice();
    EXPECT_EQ(link.portsMade, 2);
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::SUCCESS);
}

TEST_F(DeviceState, LostLinkDuringWriteAndEndpointZeroRequestAlsoEntersTheClosingState) {
    for (bool endpointZero : {false, true}) {
        SCOPED_TRACE(endpointZero ? "endpoint zero" : "write");
        openDevice();
        link.script(1, Step{SDevicePortRes::CORRUPTED, 0});
        const SConstByteRange range = {"abc", 3};
        char buffer[4];
        uint32_t done = 0;
        const SDeviceRes::E result =
            endpointZero ? device.requestOnEndPointZero(0xC1, 0x99, 0, 0, buffer, 4, done, 10, true)
                         : device.writeGather(&range, 1, done, true);
        EXPECT_EQ(result, SDeviceRes::IO_ERROR);
        EXPECT_TRUE(device.isOpened());
        EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::IO_ERROR);
        // Needed before the next pass: the device is reused, and an open from the closing state
        // would succeed without a new port.
        EXPECT_TRUE(device.close());
    }
}

TEST_F(DeviceState, CloseReportsThePortsCloseAndRelease) {
    const std::pair<bool, bool> cases[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& [closeResult, releaseResult] : cases) {
        openDevice();
        link.closeResult = closeResult;
        link.releaseResult = releaseResult;
        // Either failure makes close return false, yet the device ends up closed in all three
        // rows, so a false result does not mean that it is still open.
        EXPECT_EQ(device.close(), closeResult && releaseResult);
        EXPECT_FALSE(device.isOpened());
        link.closeResult = link.releaseResult = true;
    }
    EXPECT_EQ(link.portsAlive, 0);
}

TEST_F(DeviceState, PortThatLostItsLinkOnItsOwnIsGivenBackBeforeAReopen) {
    openDevice();
    // The fake now denies being open although nobody closed the device, and isOpened follows the
    // port's answer. Unlike in the closing state, open then makes a new port.
    link.portSaysOpen = false;
    EXPECT_FALSE(device.isOpened());
    // Reopening makes a new port; the old one must not be left behind.
    EXPECT_EQ(device.open(info), SDeviceRes::SUCCESS);
    EXPECT_EQ(link.portsMade, 2);
    EXPECT_EQ(link.portsAlive, 1);
    EXPECT_EQ(link.callsOf(Kind::RELEASE).size(), 1u);
}

TEST_F(DeviceState, DestructorClosesTheDevice) {
    {
        SDevice scoped;
        ASSERT_EQ(scoped.open(info), SDeviceRes::SUCCESS);
        EXPECT_EQ(link.portsAlive, 1);
    }
    EXPECT_EQ(link.portsAlive, 0);
    EXPECT_EQ(link.callsOf(Kind::RELEASE).size(), 1u);
}
