/*
 * Checks the device, control and pipe objects against emulated printers, by result codes and by
 * the order of bus events. An SUSBDevice is made from a found record and opened first; a control
 * or interface object then works on it and has to be closed before the device can be. Whether
 * pipes run over libusb or the usblp node depends on whether opening the device made the node
 * vanish. Tests call clearRecords() just before the step whose events they compare.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Cmn/USBSDK/Inner/SUSBDeviceImpl.h"
#include "Cmn/USBSDK/SUSBDevice.h"
#include "Cmn/USBSDK/SUSBDeviceControl.h"
#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "Cmn/USBSDK/SUSBInterface.h"
#include "usb_fixture/ShimControl.h"
#include "usb_fixture/UsbTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::USBSDK;
using UsbFixture::Bytes;
using UsbFixture::PrinterSetup;

namespace {

typedef std::vector<std::string> Events;

Bytes Pattern(size_t size) {
    Bytes b(size);
    // The added i / 251 keeps blocks of 256 from being alike: byte 0 is 0, while byte 256 is 1792
    // + 1 cut to 1. Swapped or repeated blocks therefore show.
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// Everything the node's other end has received within a short wait.
std::string DrainMaster(int fd) {
    std::string out;
    pollfd p = {fd, POLLIN, 0};
    char buffer[256];
    // The 200 ms start anew after each piece, so the loop ends once the line has been quiet that
    // long, or when read() reports an end or an error.
    while (poll(&p, 1, 200) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

class ObjectsTest : public UsbFixture::UsbTest {
protected:
    SUSBDeviceInfo FindOnly() {
        std::vector<SUSBDeviceInfo> found;
        EXPECT_EQ(SUSBDeviceFinder::FindAllDevices(found), SUSBRes::SUCCESS);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? SUSBDeviceInfo() : found[0];
    }
    // A printer whose driver is bound and whose node exists until libusb detaches the driver.
    static PrinterSetup BoundPrinter() {
        PrinterSetup setup;
        setup.usblp = true;
        return setup;
    }
};

TEST_F(ObjectsTest, OneControlAtATimeAndRequestsInsideAClaimOfInterfaceZero) {
    UsbFixture::EmulatedPrinter& printer = add(BoundPrinter());
    // Only vendor request 0x99 is served; false leaves the others to the emulator, which is how
    // 0x42 comes to stall further down.
    printer.setControlHandler([](const UsbFixture::ControlRequest& r, Bytes& reply, int&) {
        if (r.requestType != 0xC1 || r.request != 0x99) return false;
        reply.assign({'W', 'A', 'K', 'E', '-', 'U', 'P', '!'});
        return true;
    });
    startUsb();
    SUSBDevice device(FindOnly());
    SUSBDeviceControl first(device), second(device);
    EXPECT_EQ(first.open(), SUSBRes::MISUSE);  // the device is closed
    ASSERT_EQ(device.open(), SUSBRes::SUCCESS);
    EXPECT_EQ(device.open(), SUSBRes::MISUSE);
    ASSERT_EQ(first.open(), SUSBRes::SUCCESS);
    EXPECT_EQ(first.open(), SUSBRes::MISUSE);
    EXPECT_EQ(second.open(), SUSBRes::MISUSE);
    // Drops what opening the device recorded, so that the event list below holds the one transfer
    // alone.
    printer.clearRecords();

    uint16_t transferred = 7;
    char reply[8] = {};
    // A length of zero succeeds without reaching the device, and the count is still set, from 7 to
    // 0.
    EXPECT_EQ(first.controlTransfer(0xC1, 0x99, 0, 0, reply, 0, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 0);
    EXPECT_TRUE(printer.controlRequests().empty());
    EXPECT_EQ(first.controlTransfer(0xC1, 0x99, 0, 0, reply, 8, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 8);
    EXPECT_EQ(std::string(reply, 8), "WAKE-UP!");
    // The interface is claimed for the single request and released right after it, so an open
    // control does not hold interface 0 between requests.
    EXPECT_EQ(printer.events(), (Events{"CLAIM 0", "CONTROL c1 99", "RELEASE 0"}));

    // A request the device does not serve stalls endpoint 0.
    EXPECT_EQ(first.controlTransfer(0xC1, 0x42, 0, 0, reply, 8, 1000, transferred), SUSBRes::PIPE);
    EXPECT_EQ(first.setActiveConfiguration(1), SUSBRes::SUCCESS);
    EXPECT_EQ(first.reset(), SUSBRes::SUCCESS);

    first.close();
    EXPECT_EQ(first.controlTransfer(0xC1, 0x99, 0, 0, reply, 8, 1000, transferred), SUSBRes::MISUSE);
    // Refused above while the first control was open; closing that one frees the device for
    // another.
    EXPECT_EQ(second.open(), SUSBRes::SUCCESS);
    SUSBConfigurationDescriptor config;
    // The 9 is a marker: the call succeeds and leaves this field as the caller set it.
    config.index = 9;
    EXPECT_EQ(device.getConfigurationDescriptor(0, config), SUSBRes::SUCCESS);
    EXPECT_EQ(config.index, 9);
}

TEST_F(ObjectsTest, PipesGoThroughLibusbOnceTheDetachedDriverTookTheNodeAway) {
    UsbFixture::EmulatedPrinter& printer = add(BoundPrinter());
    startUsb();
    SUSBDevice device(FindOnly());
    // Cleared before open(), because the DISCONNECT it causes is part of the sequence checked
    // below.
    printer.clearRecords();
    ASSERT_EQ(device.open(), SUSBRes::SUCCESS);
    EXPECT_FALSE(printer.usblpNodePresent());
    SUSBInterface pipes(device);
    uint32_t transferred = 5;
    // Before open() a write is refused, yet the count is reset from 5 to 0.
    EXPECT_EQ(pipes.bulkWrite("x", 1, 100, transferred), SUSBRes::MISUSE);
    EXPECT_EQ(transferred, 0u);
    ASSERT_EQ(pipes.open(), SUSBRes::SUCCESS);
    // Another interface number gives NOT_SUPPORTED, even though the pipes are already open.
    EXPECT_EQ(pipes.open(1), SUSBRes::NOT_SUPPORTED);
    EXPECT_EQ(printer.events(), (Events{"DISCONNECT 0", "CLAIM 0", "CLEAR_HALT 0x81", "CLEAR_HALT 0x02"}));

    const Bytes out = Pattern(65536);
    EXPECT_EQ(pipes.bulkWrite(out.data(), 65536, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 65536u);
    EXPECT_EQ(printer.receivedOut(), out);

    // The 65546 bytes take two reads: the first fills its buffer with 65536, the second gets the
    // remaining 10 and succeeds, because a short packet ends a transfer.
    const Bytes in = Pattern(65536 + 10);
    printer.queueIn(in);
    Bytes got(65536);
    EXPECT_EQ(pipes.bulkRead(got.data(), 65536, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 65536u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), in.begin()));
    EXPECT_EQ(pipes.bulkRead(got.data(), 65536, 1000, transferred), SUSBRes::SUCCESS);  // the short rest
    EXPECT_EQ(transferred, 10u);

    EXPECT_EQ(pipes.bulkRead(got.data(), 0, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(pipes.bulkTransfer(0x81, got.data(), 1, 100, transferred), SUSBRes::NOT_SUPPORTED);
    EXPECT_EQ(pipes.setAltSetting(0), SUSBRes::NOT_SUPPORTED);

    // The open pipes keep the device from closing. Once they are closed it returns true, and a
    // further close returns false.
    EXPECT_FALSE(device.close());
    EXPECT_TRUE(device.isOpened());
    printer.clearRecords();
    pipes.close();
    EXPECT_EQ(printer.events(), (Events{"CLEAR_HALT 0x81", "CLEAR_HALT 0x02", "RELEASE 0"}));
    EXPECT_TRUE(device.close());
    EXPECT_FALSE(device.close());
    // The driver comes back when the device closes, not when the pipes do, and brings its node
    // with it.
    EXPECT_EQ(printer.events().back(), "CONNECT 0");
    EXPECT_TRUE(printer.usblpNodePresent());
}

TEST_F(ObjectsTest, TimeOutsKeepWhatArrivedAndStallsAndUnplugsAreReported) {
    UsbFixture::EmulatedPrinter& printer = add(PrinterSetup());
    startUsb();
    SUSBDevice device(FindOnly());
    ASSERT_EQ(device.open(), SUSBRes::SUCCESS);
    SUSBInterface pipes(device);
    ASSERT_EQ(pipes.open(), SUSBRes::SUCCESS);
    Bytes got(65536);
    uint32_t transferred = 9;
    EXPECT_EQ(pipes.bulkRead(got.data(), 65536, 100, transferred), SUSBRes::TIMEOUT);
    EXPECT_EQ(transferred, 0u);
    printer.queueIn(Pattern(16384 + 16384));  // two whole transfers' worth, then nothing
    // 32768 bytes end on a packet boundary, so no short packet finishes the read. It waits for
    // more until the 200 ms are over and then reports both the time-out and the bytes received.
    EXPECT_EQ(pipes.bulkRead(got.data(), 65536, 200, transferred), SUSBRes::TIMEOUT);
    EXPECT_EQ(transferred, 32768u);

    printer.setInStalled(true);
    EXPECT_EQ(pipes.bulkRead(got.data(), 512, 1000, transferred), SUSBRes::PIPE);
    printer.setOutStalled(true);
    EXPECT_EQ(pipes.bulkWrite(got.data(), 512, 1000, transferred), SUSBRes::PIPE);
    printer.unplug();
    // The OUT stall is still set, but the missing device takes precedence over PIPE.
    EXPECT_EQ(pipes.bulkWrite(got.data(), 512, 1000, transferred), SUSBRes::NOT_FOUND);
    Inner::SLibUSBDevice& libusb = device.impl()->device;
    EXPECT_EQ(libusb.clearHalt(0x81), SUSBRes::IO_ERROR);  // NO_DEVICE becomes IO_ERROR here
}

TEST_F(ObjectsTest, WithoutANodeAndWithoutBulkInThePipesDoNotOpen) {
    PrinterSetup setup;
    setup.bulkIn = false;
    UsbFixture::EmulatedPrinter& printer = add(setup);
    startUsb();
    SUSBDevice device(FindOnly());
    ASSERT_EQ(device.open(), SUSBRes::SUCCESS);
    printer.clearRecords();
    SUSBInterface pipes(device);
    // Neither way is open: there is no node, and libusb lacks one of the two endpoints. The
    // failure comes before any claim, so no event is recorded and the device can be closed.
    EXPECT_EQ(pipes.open(), SUSBRes::NOT_FOUND);
    EXPECT_FALSE(pipes.isOpened());
    EXPECT_TRUE(printer.events().empty());
    EXPECT_TRUE(device.close());
}

TEST_F(ObjectsTest, ANodeThatStaysIsUsedForThePipes) {
    PrinterSetup setup = BoundPrinter();
    // With the detach refused, the node outlives device.open(), and the pipes use it in place of
    // libusb.
    setup.detachRefused = true;
    UsbFixture::EmulatedPrinter& printer = add(setup);
    startUsb();
    SUSBDevice device(FindOnly());
    ASSERT_EQ(device.open(), SUSBRes::SUCCESS);
    SUSBInterface pipes(device);
    printer.clearRecords();
    ASSERT_EQ(pipes.open(), SUSBRes::SUCCESS);
    EXPECT_TRUE(printer.events().empty());  // no interface claimed

    uint32_t transferred = 0;
    // Ten bytes cannot go out in one write of at most 4, so bulkWrite has to continue, as in 4 + 4
    // + 2, until everything is sent.
    UsbFixture::ShimLimitWrites("/dev/usb/lp0", 4);
    EXPECT_EQ(pipes.bulkWrite("0123456789", 10, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(transferred, 10u);
    EXPECT_EQ(DrainMaster(printer.usblpMaster()), "0123456789");

    char got[16] = {};
    // With nothing waiting, a time limit of 0 gives TIMEOUT.
    EXPECT_EQ(pipes.bulkRead(got, sizeof got, 0, transferred), SUSBRes::TIMEOUT);
    ASSERT_EQ(write(printer.usblpMaster(), "reply", 5), 5);
    // Five of the sixteen bytes asked for are enough for success; the read does not wait for a
    // full buffer.
    EXPECT_EQ(pipes.bulkRead(got, sizeof got, 1000, transferred), SUSBRes::SUCCESS);
    EXPECT_EQ(std::string(got, transferred), "reply");
    pipes.close();
    EXPECT_TRUE(printer.events().empty());
    EXPECT_TRUE(device.close());
}

TEST_F(ObjectsTest, ADeviceWithoutItsLibusbHandleDoesNotOpen) {
    add(PrinterSetup());
    startUsb();
    SUSBDeviceInfo info = FindOnly();
    // The reset takes away the handle needed for opening, and a device that never opened has
    // nothing to close.
    info.reset();
    SUSBDevice device(info);
    EXPECT_EQ(device.open(), SUSBRes::MISUSE);
    EXPECT_FALSE(device.close());
}

}  // namespace
