/*
 * Searches an emulated USB bus with SUSBDiscovery and checks which devices are reported and what
 * their records hold. Tests put their printers on the bus with add and then call startUsb, before
 * the first search. The mask given to the constructor filters the devices, and the same filter is
 * tested through the list, the functor and the pattern form of the search. Results are compared
 * without regard to bus order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Cmn/DiscoverySDK/SScannerModelLists.h"
#include "Cmn/DiscoverySDK/SUSBDiscovery.h"
#include "usb_fixture/UsbTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK;
using Common::USB::SUSBDeviceInfo;
using UsbFixture::DeviceIdReply;
using UsbFixture::PrinterSetup;

namespace {

class UsbDiscoveryTest : public UsbFixture::UsbTest {
protected:
    // Printers on addresses 2..: a scanner by its mode, a scanner by its USB-list model, a printer
    // only, a twin of the first (same identifiers, other serial), a device that cannot be opened.
    void addMixedBus() {
        add(Printer(2, 0x1234, 0x0001, "SCAN1", "MFG:Kestrin;MDL:TMV-1;MODE:PRN,SCN;CMD:KSRP;"));
        // MODE names only PRN, so this device counts as a scanner solely through its model, which
        // is looked up after the maker name is skipped.
        add(Printer(3, 0x1234, 0x0002, "LISTED",
                    std::string("MFG:Kestrin;MDL:Kestrin ") + SScannerModelLists::kUsb[0] + ";MODE:PRN;"));
        add(Printer(4, 0x1234, 0x0003, "PRINTER", "MFG:Kestrin;MDL:P-1;MODE:PRN;"));
        // Vendor and product identifiers equal those of address 2, so a search must use the serial
        // number to tell the two apart.
        add(Printer(5, 0x1234, 0x0001, "SCAN2", "MFG:Kestrin;MDL:TMV-1;MODE:PRN,SCN;CMD:KSRP;"));
        // The ID says SCN, but it cannot be read from a device that does not open, so a scanner
        // search must leave this one out.
        PrinterSetup locked = Printer(6, 0x1234, 0x0004, "LOCKED", "MODE:SCN;");
        locked.unopenable = true;
        add(locked);
    }

    // The product string contains the serial number, so a modelName in a record also shows which
    // device it was read from.
    static PrinterSetup Printer(uint8_t address, uint16_t vendorId, uint16_t productId, const char* serial,
                                const std::string& deviceId) {
        PrinterSetup setup;
        setup.address = address;
        setup.vendorId = vendorId;
        setup.productId = productId;
        setup.serial = serial;
        setup.product = std::string("Product ") + serial;
        setup.manufacturer = "Maker";
        setup.deviceIdReply = DeviceIdReply(deviceId);
        return setup;
    }
};

// A multiset ignores the order of discovery but still notices a device that is listed twice.
std::multiset<std::string> Serials(const std::vector<SUSBDeviceInfo>& devices) {
    std::multiset<std::string> serials;
    for (const SUSBDeviceInfo& d : devices) serials.insert(d.serialNumber.c_str());
    return serials;
}

TEST_F(UsbDiscoveryTest, TheMaskDecidesWhichPrinterClassDevicesAreListed) {
    addMixedBus();
    startUsb();
    // The two widest masks keep the device whose strings cannot be read. A scanner search needs
    // the ID and drops it, and no device on this bus has a fax mode.
    struct {
        SWhatDiscover what;
        std::multiset<std::string> expected;  // "" is the device that cannot be opened
    } cases[] = {
        {DiscoverAll, {"SCAN1", "LISTED", "PRINTER", "SCAN2", ""}},
        {DiscoverAnyDevice, {"SCAN1", "LISTED", "PRINTER", "SCAN2", ""}},
        {DiscoverScanner, {"SCAN1", "LISTED", "SCAN2"}},
        {DiscoverFax, {}},
    };
    for (const auto& c : cases) {
        std::vector<SUSBDeviceInfo> devices(2);  // what was there before is dropped
        SUSBDiscovery(c.what).getDevices(devices);
        EXPECT_EQ(Serials(devices), c.expected) << "mask " << c.what;
    }
}

TEST_F(UsbDiscoveryTest, ARecordCarriesTheDevicesIdentityAndOpensItsPort) {
    PrinterSetup setup = Printer(2, 0x1234, 0x0001, "SER 01", "MFG:Kestrin;MDL:TMV-1;MODE:SCN;CMD:KSRP,EXT;");
    setup.extendedIdReply = {0, 0};
    const std::string ext = "EXTID:42;";
    // The extended reply is the bare text, whereas Printer passes the ordinary ID through
    // DeviceIdReply.
    setup.extendedIdReply.assign(ext.begin(), ext.end());
    add(setup);
    startUsb();
    std::vector<SUSBDeviceInfo> devices;
    SUSBDiscovery(DiscoverScanner).getDevices(devices);
    ASSERT_EQ(devices.size(), 1u);
    const SUSBDeviceInfo& d = devices[0];
    EXPECT_EQ(d.vendorId, 0x1234);
    EXPECT_EQ(d.productId, 0x0001);
    // The model and vendor names come from the USB product and manufacturer strings, not from MDL
    // (TMV-1) and MFG (Kestrin) in the device ID.
    EXPECT_STREQ(d.modelName.c_str(), "Product SER 01");
    EXPECT_STREQ(d.vendorName.c_str(), "Maker");
    EXPECT_STREQ(d.serialNumber.c_str(), "SER 01");
    EXPECT_STREQ(d.deviceId.c_str(), "MFG:Kestrin;MDL:TMV-1;MODE:SCN;CMD:KSRP,EXT;");
    EXPECT_STREQ(d.extendedDeviceId.c_str(), "EXTID:42;");
    EXPECT_TRUE(d.usbDeviceInfo.valid());
    Common::ISDevicePort* port = d.createPort();
    ASSERT_NE(port, nullptr);
    // The port goes back through the record that created it.
    d.deletePort(port);
}

TEST_F(UsbDiscoveryTest, ASearchFunctorStopsAtTheDeviceItAccepts) {
    addMixedBus();
    startUsb();
    // Returning true ends the search. The count is at least 1 when it is compared, so acceptAt 0
    // accepts nothing and the functor sees every device that passes the mask.
    struct Accept : ISUSBSearchFunctor {
        int acceptAt;
        std::vector<std::string> seen;
        explicit Accept(int n) : acceptAt(n) {}
        bool operator()(const SUSBDeviceInfo& d) override {
            seen.push_back(d.serialNumber.c_str());
            return static_cast<int>(seen.size()) == acceptAt;
        }
    };
    Accept never(0);
    EXPECT_FALSE(SUSBDiscovery(DiscoverScanner).findDevice(never));
    EXPECT_EQ(std::multiset<std::string>(never.seen.begin(), never.seen.end()),
              (std::multiset<std::string>{"SCAN1", "LISTED", "SCAN2"}));
    Accept second(2);
    EXPECT_TRUE(SUSBDiscovery(DiscoverScanner).findDevice(second));
    // Three scanners are on the bus, so a count of 2 proves that the third was not offered after
    // the acceptance. Which two were seen depends on bus order and is not checked.
    EXPECT_EQ(second.seen.size(), 2u);

    struct Count : ISUSBForEachFunctor {
        int calls = 0;
        void operator()(const SUSBDeviceInfo&) override { ++calls; }
    } count;
    EXPECT_EQ(SUSBDiscovery(DiscoverAll).forEachDevice(count), USBSDK::SUSBRes::SUCCESS);
    // The device that cannot be opened is counted too.
    EXPECT_EQ(count.calls, 5);
}

TEST_F(UsbDiscoveryTest, ARecordAsPatternFindsItsOwnDeviceAmongTwins) {
    addMixedBus();
    startUsb();
    // The record is both input and output: the fields set here select the device, and a match
    // fills in the rest. Without the serial number either twin would fit.
    SUSBDeviceInfo pattern;
    pattern.vendorId = 0x1234;
    pattern.productId = 0x0001;
    pattern.serialNumber = "SCAN2";
    ASSERT_TRUE(SUSBDiscovery(DiscoverScanner).findDevice(pattern));
    EXPECT_STREQ(pattern.serialNumber.c_str(), "SCAN2");
    EXPECT_STREQ(pattern.modelName.c_str(), "Product SCAN2");
    EXPECT_STREQ(pattern.vendorName.c_str(), "Maker");
    EXPECT_TRUE(pattern.usbDeviceInfo.valid());
    EXPECT_EQ(pattern.usbDeviceInfo.deviceDescriptor().serialNumber, "SCAN2");

    // A device that fails the test is never a match, and a miss leaves the record alone.
    SUSBDeviceInfo printer;
    printer.serialNumber = "PRINTER";
    EXPECT_FALSE(SUSBDiscovery(DiscoverScanner).findDevice(printer));
    // (The finder cannot read the strings of a device it cannot open, so only identifiers rule that
    // one out.)
    SUSBDeviceInfo missing;
    // These identifiers leave only the twins, and neither has the serial NONE. The preset
    // modelName would show a write made in spite of the miss.
    missing.vendorId = 0x1234;
    missing.productId = 0x0001;
    missing.serialNumber = "NONE";
    missing.modelName = "kept";
    EXPECT_FALSE(SUSBDiscovery(DiscoverAll).findDevice(missing));
    EXPECT_STREQ(missing.modelName.c_str(), "kept");
    EXPECT_EQ(missing.productId, 0x0001);

    // An empty pattern takes the first conforming device.
    SUSBDeviceInfo any;
    // Which scanner comes first is not fixed, so the checks only ask for a device that passes the
    // mask and a record that was filled in.
    ASSERT_TRUE(SUSBDiscovery(DiscoverScanner).findDevice(any));
    EXPECT_NE(std::string(any.serialNumber.c_str()), "PRINTER");
    EXPECT_FALSE(any.deviceId.isEmpty());
}

TEST_F(UsbDiscoveryTest, NoDeviceGivesAnEmptyList) {
    startUsb();
    // The three blank records must be gone afterwards, even though there is nothing to replace
    // them.
    std::vector<SUSBDeviceInfo> devices(3);
    SUSBDiscovery(DiscoverAll).getDevices(devices);
    EXPECT_TRUE(devices.empty());
}

}  // namespace
