/*
 * Drives the USB port layer against an emulated printer, from device search to bulk and control
 * transfers. Each test adds its printers to the fixture before startUsb, since the search then
 * runs over what has been added. A search result becomes a record, the record makes a port, and
 * the port must be opened before it moves data. The last two tests hand the record to SDevice,
 * which puts retries and its own result codes on top of the port's.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Cmn/Common/SDevice.h"
#include "Cmn/Common/USB/SPacketBasedUSBDevicePort.h"
#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "usb_fixture/UsbTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;
using UsbFixture::Bytes;
using UsbFixture::PrinterSetup;

namespace {

typedef std::vector<std::string> Events;

// Ends a port through releasePort instead of delete, so the port runs its own release path.
// unique_ptr skips the call when it holds null, so a failed createPort needs no check here.
struct PortDeleter {
    void operator()(ISDevicePort* port) const { port->releasePort(); }
};
typedef std::unique_ptr<ISDevicePort, PortDeleter> PortPtr;

// The i / 256 term keeps blocks apart: i * 13 alone repeats every 256 bytes, so bytes 0 and 256
// would both be 0. With it byte 256 is 1, and a swapped or repeated packet shows up in a
// comparison.
Bytes Pattern(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 13 + i / 256);
    return b;
}

// Keeps the order of the events. rfind with position 0 tests for a prefix, so an event with "IN "
// further along is not taken.
Events InTransfers(UsbFixture::EmulatedPrinter& printer) {
    Events in;
    for (const std::string& e : printer.events())
        if (e.rfind("IN ", 0) == 0) in.push_back(e);
    return in;
}

class PortTest : public UsbFixture::UsbTest {
protected:
    // Uses EXPECT_EQ because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. The caller gets whatever was found even after a failure.
    std::vector<USBSDK::SUSBDeviceInfo> FindAll() {
        std::vector<USBSDK::SUSBDeviceInfo> found;
        EXPECT_EQ(USBSDK::SUSBDeviceFinder::FindAllDevices(found), USBSDK::SUSBRes::SUCCESS);
        return found;
    }
    // With no device found a default record is returned, so the test reports the wrong count
    // instead of indexing an empty vector. The port type is set last, on the finished record.
    USB::SUSBDeviceInfo RecordOfOnly(USB::SUSBDeviceInfo::PortType type = USB::SUSBDeviceInfo::OnlyPipes) {
        std::vector<USBSDK::SUSBDeviceInfo> found = FindAll();
        EXPECT_EQ(found.size(), 1u);
        USB::SUSBDeviceInfo record(found.empty() ? USBSDK::SUSBDeviceInfo() : found[0]);
        record.portType = type;
        return record;
    }
};

TEST_F(PortTest, ARecordFromTheFinderCarriesTheDeviceAndMakesAPacketPort) {
    PrinterSetup setup;
    setup.usblp = true;
    add(setup);
    startUsb();
    const USB::SUSBDeviceInfo record = RecordOfOnly();
    EXPECT_EQ(record.vendorId, 0x1234);
    EXPECT_EQ(record.productId, 0x5678);
    EXPECT_STREQ(record.modelName.c_str(), "Model 1");
    EXPECT_STREQ(record.vendorName.c_str(), "Maker");
    EXPECT_STREQ(record.serialNumber.c_str(), "SN0001");
    EXPECT_STREQ(record.nativeDevicePath.c_str(), "/dev/usb/lp0");
    EXPECT_STREQ(record.deviceId.c_str(), "MFG:Maker;MDL:Model 1;CMD:XYZ;");
    EXPECT_EQ(record.portType, USB::SUSBDeviceInfo::OnlyPipes);
    EXPECT_EQ(record.portParameter, 1u);
    EXPECT_TRUE(record.usbDeviceInfo.operable());
    EXPECT_EQ(record.errorRetryCount, 2u);

    // clone returns an object the caller owns. The cast proves that the copy keeps its dynamic
    // type and is not just some ISDeviceInfo.
    std::unique_ptr<ISDeviceInfo> clone(record.clone());
    ASSERT_NE(dynamic_cast<USB::SUSBDeviceInfo*>(clone.get()), nullptr);
    PortPtr port(record.createPort());
    EXPECT_NE(dynamic_cast<USB::SPacketBasedUSBDevicePort*>(port.get()), nullptr);
    EXPECT_TRUE(port->close());  // closed already
    TKFString<char> address;
    EXPECT_FALSE(port->getLocalIpAddress(address));
}

TEST_F(PortTest, TheStoredDeviceOpensWithoutASearchUntilTheRecordChanges) {
    // An identical pair: a search by the record's fields cannot tell them apart.
    PrinterSetup first;
    first.serial = "";
    add(first);
    PrinterSetup second = first;
    // The copy differs from the first printer in its address alone.
    second.address = 3;
    add(second);
    startUsb();
    std::vector<USBSDK::SUSBDeviceInfo> found = FindAll();
    ASSERT_EQ(found.size(), 2u);
    // The record keeps the finder's own entry in usbDeviceInfo, which is what lets open pick one
    // of the twins.
    USB::SUSBDeviceInfo record(found[0]);
    {
        // The inner scope releases this port before the record changes, so the refusal further
        // down cannot come from a device that is still held open. A second open on an open port
        // succeeds as well.
        PortPtr port(record.createPort());
        EXPECT_EQ(port->open(), SDevicePortRes::SUCCESS);
        EXPECT_TRUE(port->isOpened());
        EXPECT_EQ(port->open(), SDevicePortRes::SUCCESS);
    }
    record.setVendorId(0x1234);  // the same value, but the record no longer names the device
    EXPECT_FALSE(record.usbDeviceInfo.valid());
    PortPtr port(record.createPort());
    // Without the stored device, open has to search by the fields. Both printers match 0x1234 and
    // 0x5678, and an ambiguous match is refused rather than settled by taking the first.
    EXPECT_EQ(port->open(), SDevicePortRes::ACCESS_ERROR);
    EXPECT_FALSE(port->isOpened());
    record.setProductId(0x9999);
    PortPtr none(record.createPort());
    EXPECT_EQ(none->open(), SDevicePortRes::ACCESS_ERROR);  // no device found
}

TEST_F(PortTest, APortTypeOpensOnlyItsChannels) {
    UsbFixture::EmulatedPrinter& printer = add(PrinterSetup());
    // The handler answers this one vendor request and returns false for others. Its reply is
    // exactly as long as data, so a full transfer gives done as 8.
    printer.setControlHandler([](const UsbFixture::ControlRequest& r, Bytes& reply, int&) {
        if (r.requestType != 0xC1 || r.request != 0x99) return false;
        reply.assign({'W', 'A', 'K', 'E', '-', 'U', 'P', '!'});
        return true;
    });
    startUsb();
    char data[8] = {};
    uint32_t done = 77;
    struct Case {
        USB::SUSBDeviceInfo::PortType type;
        SDevicePortRes::E control, write;
    };
    // Each row gives a port type, then the result of a control request and of a bulk write once
    // the port is open. A channel outside the type gives NOT_SUPPORTED although the printer itself
    // would serve it.
    for (const Case& c :
         {Case{USB::SUSBDeviceInfo::OnlyPipes, SDevicePortRes::NOT_SUPPORTED, SDevicePortRes::SUCCESS},
          Case{USB::SUSBDeviceInfo::OnlyEPZ, SDevicePortRes::SUCCESS, SDevicePortRes::NOT_SUPPORTED},
          Case{USB::SUSBDeviceInfo::PipesAndEPZ, SDevicePortRes::SUCCESS, SDevicePortRes::SUCCESS}}) {
        SCOPED_TRACE(USB::SUSBDeviceInfo::ToString(c.type));
        PortPtr port(RecordOfOnly(c.type).createPort());
        // Before open the answer is MISUSE even for a channel the type excludes: an OnlyPipes port
        // gives MISUSE here and NOT_SUPPORTED after open. The open state is therefore checked
        // ahead of the channel.
        EXPECT_EQ(port->requestOnEndpointZero(0xC1, 0x99, 0, 0, data, 8, done, 0), SDevicePortRes::MISUSE);
        EXPECT_EQ(port->write("ab", 2, done, 0), SDevicePortRes::MISUSE);
        ASSERT_EQ(port->open(), SDevicePortRes::SUCCESS);
        EXPECT_EQ(port->requestOnEndpointZero(0xC1, 0x99, 0, 0, data, 8, done, 0), c.control);
        if (c.control == SDevicePortRes::SUCCESS) {
            EXPECT_EQ(done, 8u);
            EXPECT_EQ(std::string(data, 8), "WAKE-UP!");
        }
        EXPECT_EQ(port->write("ab", 2, done, 0), c.write);
        EXPECT_TRUE(port->close());
    }
    USB::SUSBDeviceInfo odd = RecordOfOnly();
    // A value outside the enumeration still yields a port object; the failure comes from open,
    // which leaves the port closed.
    odd.portType = static_cast<USB::SUSBDeviceInfo::PortType>(7);
    EXPECT_STREQ(USB::SUSBDeviceInfo::ToString(odd.portType), "UNKNOWN!");
    PortPtr port(odd.createPort());
    EXPECT_EQ(port->open(), SDevicePortRes::UNKNOWN);
    EXPECT_FALSE(port->isOpened());
}

TEST_F(PortTest, PacketReadsTakeWholePacketsAndHandOutTheRest) {
    UsbFixture::EmulatedPrinter& printer = add(PrinterSetup());
    startUsb();
    PortPtr port(RecordOfOnly().createPort());
    ASSERT_EQ(port->open(), SDevicePortRes::SUCCESS);
    const Bytes in = Pattern(4096);
    printer.queueIn(in);
    // Forgets the events of opening, so that the list checked below holds the reads' transfers
    // alone.
    printer.clearRecords();

    Bytes got(4096);
    uint32_t offset = 0, done = 0;
    struct Step {
        uint32_t size, done;
    };
    // Transfers go in units of 1024 bytes. 3000 is rounded down to 2048. 952 is less than one
    // unit, so 1024 are fetched and 72 kept. The next read of 100 gets those 72 without a
    // transfer, and the last one fetches 1024 again, hands out 100 and keeps 924.
    for (const Step& s : {Step{3000, 2048}, Step{952, 952}, Step{100, 72}, Step{100, 100}}) {
        ASSERT_EQ(port->read(got.data() + offset, s.size, done, 1000), SDevicePortRes::SUCCESS);
        EXPECT_EQ(done, s.done) << "reading " << s.size;
        offset += done;
    }
    EXPECT_EQ(InTransfers(printer), (Events{"IN 2048", "IN 1024", "IN 1024"}));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + offset, in.begin()));

    // The rest of the last packet is dropped; the next read takes a new packet.
    EXPECT_TRUE(port->resetReadBuffer());
    printer.queueIn(Bytes());  // a zero-length packet
    // An empty packet is a success with no bytes. Had the 924 kept bytes survived the reset, this
    // read would have returned 10 of them.
    ASSERT_EQ(port->read(got.data(), 10, done, 1000), SDevicePortRes::SUCCESS);
    EXPECT_EQ(done, 0u);

    // A lost pipe during a transfer is CORRUPTED and hands out nothing.
    printer.setInStalled(true);
    // A non-zero start value shows that the failing read itself sets done to 0.
    done = 5;
    EXPECT_EQ(port->read(got.data(), 10, done, 1000), SDevicePortRes::CORRUPTED);
    EXPECT_EQ(done, 0u);
    printer.unplug();
    EXPECT_EQ(port->write("ab", 2, done, 1000), SDevicePortRes::CORRUPTED);
}

TEST_F(PortTest, AnUnopenableDeviceIsAnAccessError) {
    PrinterSetup setup;
    setup.unopenable = true;
    add(setup);
    startUsb();
    // The finder still lists such a device and a port can be made for it; the failure appears at
    // open.
    PortPtr port(RecordOfOnly().createPort());
    EXPECT_EQ(port->open(), SDevicePortRes::ACCESS_ERROR);
}

TEST_F(PortTest, TheDeviceObjectMovesDataAndControlRequestsThroughThePort) {
    UsbFixture::EmulatedPrinter& printer = add(PrinterSetup());
    // Sends each command back reversed, so the reply can be told from an untouched or copied
    // command buffer.
    printer.setBulkOutHandler([&printer](const Bytes& command) {
        Bytes reply(command.rbegin(), command.rend());
        printer.queueIn(reply);
    });
    startUsb();
    USB::SUSBDeviceInfo record = RecordOfOnly(USB::SUSBDeviceInfo::PipesAndEPZ);
    // No repeats, so each failure after the unplug is reported from its first attempt.
    record.errorRetryCount = 0;
    SDevice device;
    ASSERT_EQ(device.open(record), SDeviceRes::SUCCESS);
    const Bytes command = Pattern(3000);
    const SConstByteRange range = {command.data(), static_cast<uint32_t>(command.size())};
    Bytes reply(3000);
    uint32_t done = 0;
    ASSERT_EQ(device.executeGather(&range, reply.data(), 1, 3000, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 3000u);
    EXPECT_EQ(reply, Bytes(command.rbegin(), command.rend()));

    char id[64] = {};
    ASSERT_EQ(device.requestOnEndPointZero(0xA1, 0, 0, 0, id, sizeof id, done, 1000, true),
              SDeviceRes::SUCCESS);
    // The reply begins with a two-byte length, so the text starts at id + 2. Its 30 characters
    // make done 32.
    EXPECT_EQ(std::string(id + 2, done - 2), "MFG:Maker;MDL:Model 1;CMD:XYZ;");

    printer.unplug();
    EXPECT_EQ(device.read(reply.data(), 10, done, true), SDeviceRes::IO_ERROR);
    EXPECT_TRUE(device.isOpened());  // closing: every transfer fails until close
    EXPECT_EQ(device.read(reply.data(), 10, done, true), SDeviceRes::IO_ERROR);
    EXPECT_TRUE(device.close());
}

TEST_F(PortTest, ADeviceThatSendsNothingTimesOutAndTheTransferIsRetried) {
    UsbFixture::EmulatedPrinter& printer = add(PrinterSetup());
    startUsb();
    USB::SUSBDeviceInfo record = RecordOfOnly();
    // Three attempts of 50 ms with no pause take about 150 ms, far below the whole time-out of
    // 60000, so the retry count is what ends the read.
    record.readCommandTimeout = 50;
    record.errorRetryCount = 2;
    record.errorRetryPause = 0;
    record.wholeTimeout = 60000;
    char buffer[16];
    uint32_t done = 7;
    {
        // The port itself: libusb's time-out, nothing handed out.
        PortPtr port(record.createPort());
        ASSERT_EQ(port->open(), SDevicePortRes::SUCCESS);
        printer.clearRecords();
        EXPECT_EQ(port->read(buffer, sizeof buffer, done, 50), SDevicePortRes::TIMEOUT);
        EXPECT_EQ(done, 0u);
        // The port makes a single attempt; repeating is left to SDevice.
        EXPECT_EQ(InTransfers(printer).size(), 1u);
    }
    // Through the device: a time-out is worth a retry (an I/O error would end the read at once), and
    // the device stays usable.
    SDevice device;
    ASSERT_EQ(device.open(record), SDeviceRes::SUCCESS);
    printer.clearRecords();
    EXPECT_EQ(device.read(buffer, sizeof buffer, done, true), SDeviceRes::TIMEOUT);
    // One first attempt and two retries.
    EXPECT_EQ(InTransfers(printer).size(), 3u);
    printer.queueIn(Bytes(4, 0x5A));
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 4u);
    EXPECT_TRUE(device.close());
}

}  // namespace
