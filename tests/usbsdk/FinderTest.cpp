/*
 * Checks which devices the finder reports, what their records hold and how it fails. Each test
 * describes emulated printers, adds them, calls startUsb() and then searches, comparing the
 * records by serial number because their order is not relied on. The filter cases share one set of
 * four devices, so a row of the table differs only in its criteria and the serials expected. The
 * last test skips startUsb() on purpose and drives the library's start itself.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <set>
#include <string>

#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "usb_fixture/UsbTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::USBSDK;
using UsbFixture::PrinterSetup;

namespace {

class FinderTest : public UsbFixture::UsbTest {};

// A set makes the comparison independent of the order of discovery. It also merges equal serials,
// so a device reported twice would not show here.
std::set<std::string> Serials(const std::vector<SUSBDeviceInfo>& found) {
    std::set<std::string> serials;
    for (const SUSBDeviceInfo& info : found) serials.insert(info.deviceDescriptor().serialNumber.c_str());
    return serials;
}

PrinterSetup Printer(uint8_t address, uint16_t vendorId, uint16_t productId, const char* serial) {
    PrinterSetup setup;
    setup.address = address;
    setup.vendorId = vendorId;
    setup.productId = productId;
    setup.serial = serial;
    return setup;
}

TEST_F(FinderTest, ListsPrinterClassDevicesWithTheirStringsIdsAndNodes) {
    PrinterSetup printer = Printer(2, 0x1234, 0x5678, "SN1");
    printer.product = "Model 1";
    printer.manufacturer = "Maker";
    printer.usblp = true;
    add(printer);
    // Interface class 3 is HID, not a printer, so this device must be missing from the two records
    // expected.
    PrinterSetup mouse = Printer(3, 0x1234, 0x1111, "M1");
    mouse.interfaceClass = 3;
    add(mouse);
    // Here only the device descriptor names the printer class, while the interface says 0xFF; the
    // finder has to look at both levels.
    PrinterSetup classAtDevice = Printer(4, 0x1234, 0x2222, "SN4");
    classAtDevice.printerClassAtDeviceLevel = true;
    classAtDevice.interfaceClass = 0xFF;
    add(classAtDevice);
    startUsb();

    std::vector<SUSBDeviceInfo> found(3);  // records from before are dropped
    ASSERT_EQ(SUSBDeviceFinder::FindAllDevices(found), SUSBRes::SUCCESS);
    ASSERT_EQ(found.size(), 2u);
    // The records may come in either order, so the one with the node is picked by its serial. Both
    // names are references into found, which is why comparing addresses on the next line yields
    // the remaining one.
    const SUSBDeviceInfo& first = found[0].deviceDescriptor().serialNumber == "SN1" ? found[0] : found[1];
    const SUSBDeviceInfo& other = &first == &found[0] ? found[1] : found[0];
    EXPECT_TRUE(first.valid());
    EXPECT_TRUE(first.operable());
    EXPECT_EQ(first.deviceDescriptor().vendorId, 0x1234);
    EXPECT_EQ(first.deviceDescriptor().productId, 0x5678);
    EXPECT_STREQ(first.deviceDescriptor().product.c_str(), "Model 1");
    EXPECT_STREQ(first.deviceDescriptor().manufacturer.c_str(), "Maker");
    EXPECT_EQ(first.deviceDescriptor().numConfigurations, 1);
    // The bound driver keeps libusb from the interface, so the ID comes through the node.
    EXPECT_STREQ(first.deviceId().c_str(), "MFG:Maker;MDL:Model 1;CMD:XYZ;");
    EXPECT_STREQ(first.nativeDevicePath().c_str(), "/dev/usb/lp0");
    EXPECT_STREQ(other.deviceDescriptor().serialNumber.c_str(), "SN4");
    EXPECT_STREQ(other.deviceId().c_str(), "MFG:Maker;MDL:Model 1;CMD:XYZ;");
    // This printer has no usblp node, so its ID can only have come over libusb.
    EXPECT_TRUE(other.nativeDevicePath().isEmpty());
    EXPECT_TRUE(first.miscInfoMap().empty());
}

// A zero number or an empty string leaves that criterion out, so the case Nothing returns all four
// devices.
struct FilterCase {
    const char* name;
    uint16_t vendorId, productId;
    const char* serial;
    const char* model;
    const char* vendor;
    const char* path;
    std::set<std::string> expected;  // serials; "" is the unopenable device
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class AndFilterTest : public FinderTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(AndFilterTest, ReportsExactlyTheDevicesMatchingEveryCriterion) {
    PrinterSetup a = Printer(2, 0x1234, 0x5678, "SN1");
    a.usblp = true;
    add(a);
    PrinterSetup b = Printer(3, 0x1234, 0x9999, "SN2");
    b.product = "Model 2";
    add(b);
    // Shares the product ID with the first printer and its serial except for the letter case, so
    // the Serial case must leave it out.
    PrinterSetup c = Printer(4, 0x4321, 0x5678, "sn1");
    c.manufacturer = "Other";
    add(c);
    // Its descriptor numbers can still be read, so numeric criteria apply: VendorAndProduct keeps
    // it, Contradiction with vendor 0x4321 drops it. With no strings to compare, it passes the
    // Serial, Model and Vendor cases, but a path criterion excludes it.
    PrinterSetup locked = Printer(5, 0x1234, 0x5678, "LOCKED");
    locked.unopenable = true;
    add(locked);
    startUsb();

    const FilterCase& t = GetParam();
    std::vector<SUSBDeviceInfo> found;
    ASSERT_EQ(SUSBDeviceFinder::FindDevicesWithANDFilter(t.vendorId, t.productId, t.serial, t.model, t.vendor,
                                                         t.path, found),
              SUSBRes::SUCCESS);
    EXPECT_EQ(Serials(found), t.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AndFilterTest,
    ::testing::Values(FilterCase{"Nothing", 0, 0, "", "", "", "", {"SN1", "SN2", "sn1", ""}},
                      FilterCase{"ProductOnly", 0, 0x5678, "", "", "", "", {"SN1", "sn1", ""}},
                      FilterCase{"VendorAndProduct", 0x1234, 0x5678, "", "", "", "", {"SN1", ""}},
                      // Case-sensitive; the unopenable device's strings are never compared.
                      FilterCase{"Serial", 0, 0, "SN1", "", "", "", {"SN1", ""}},
                      FilterCase{"Model", 0, 0, "", "Model 2", "", "", {"SN2", ""}},
                      FilterCase{"Vendor", 0, 0, "", "", "Other", "", {"sn1", ""}},
                      FilterCase{"Path", 0, 0, "", "", "", "/dev/usb/lp0", {"SN1"}},
                      FilterCase{"Contradiction", 0x4321, 0, "SN1", "", "", "", {}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(FinderTest, AFunctorThatRefusesEndsTheEnumeration) {
    add(Printer(2, 0x1234, 0x5678, "SN1"));
    add(Printer(3, 0x1234, 0x5678, "SN2"));
    startUsb();
    struct Once : SUSBDeviceFinder::SFunctor {
        int calls = 0;
        bool operator()(const SUSBDeviceInfo&) override {
            ++calls;
            return false;
        }
    } once;
    // Stopping early is not an error: with two printers present the functor is called once and the
    // result is still SUCCESS.
    EXPECT_EQ(SUSBDeviceFinder::FindAllDevices(once), SUSBRes::SUCCESS);
    EXPECT_EQ(once.calls, 1);
}

TEST_F(FinderTest, ResetIsSeenByEveryCopyAndKeepsThePath) {
    PrinterSetup setup = Printer(2, 0x1234, 0x5678, "SN1");
    setup.usblp = true;
    add(setup);
    startUsb();
    std::vector<SUSBDeviceInfo> found;
    ASSERT_EQ(SUSBDeviceFinder::FindAllDevices(found), SUSBRes::SUCCESS);
    ASSERT_EQ(found.size(), 1u);
    // The copy shares its state with the record in found, so the reset below empties both; only
    // the node path survives.
    SUSBDeviceInfo copy = found[0];
    copy.reset();
    for (const SUSBDeviceInfo* info : {&copy, &found[0]}) {
        EXPECT_FALSE(info->valid());
        EXPECT_FALSE(info->operable());
        EXPECT_TRUE(info->deviceId().isEmpty());
        EXPECT_EQ(info->deviceDescriptor().vendorId, 0);
        EXPECT_STREQ(info->nativeDevicePath().c_str(), "/dev/usb/lp0");
    }
    // A record that never described a device has no path either, unlike one that was reset.
    const SUSBDeviceInfo fresh;
    EXPECT_FALSE(fresh.valid());
    EXPECT_FALSE(fresh.operable());
    EXPECT_TRUE(fresh.nativeDevicePath().isEmpty());
}

TEST_F(FinderTest, WithoutALibusbContextTheFinderFailsInsteadOfCrashing) {
    add(Printer(2, 0x1234, 0x5678, "SN1"));
    // Starts with one record to show that a failing search empties the vector too.
    std::vector<SUSBDeviceInfo> found(1);
    EXPECT_EQ(SUSBDeviceFinder::FindAllDevices(found), SUSBRes::MISUSE);  // never started
    EXPECT_TRUE(found.empty());

    // With no descriptor left libusb_init fails: the start reports it and the finder gives the error.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    // Only the soft limit drops to 0, so it can be raised again without privileges. Descriptors
    // already open keep working; opening new ones fails.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool started = SCountedInitializer<SUSB>::Initialize();
    // Restored before any check, since whatever opens a file afterwards would fail as well.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(started);
    // A failed start does not count as a user of the library.
    EXPECT_EQ(SUSB::DoGetCounter(), 0u);
    const SUSBRes::E state = SUSB::ContextState();
    EXPECT_NE(state, SUSBRes::SUCCESS);
    // MISUSE stands for a library that was never started, so a failed start must be told apart
    // from it.
    EXPECT_NE(state, SUSBRes::MISUSE);
    EXPECT_EQ(SUSBDeviceFinder::FindAllDevices(found), state);
    EXPECT_TRUE(found.empty());
}

}  // namespace
