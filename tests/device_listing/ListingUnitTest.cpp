// The listing's pieces without devices: SANE device records and their names, the scanner and vendor
// filter over network records, the pass budget of the network search, the handed-out array's
// lifetime, and listings from two threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_c.h"
#include "backend/devicelist.h"
#include "backend/getsanedevice.h"
#include "backend/kfutils/search.h"
#include "backend/scannerfilter.h"

namespace {

using SANEBackendVREX::ScannerType;
using SANEBackendVREX::VectorString;
using TRDCommon::DeviceInfo;

// Builds a search result from a placeholder USB name and then overwrites its fields. An empty
// address makes a USB record, any other a network one. The default device ID contains SCN, so such
// a record passes the scanner test of the filter unless a case passes another ID.
DeviceInfo Record(const std::string& address, int vid, int pid, const std::string& serial,
                  const std::string& model, const std::string& vendor = "Kestrin",
                  const std::string& deviceId = "MFG:Kestrin;CMD:SCN;") {
    DeviceInfo device("usb;0000;0000");
    device.address = address.c_str();
    device.isUSB = address.empty();
    device.vid = vid;
    device.pid = pid;
    device.serial = serial.c_str();
    device.model = model.c_str();
    device.vendor = vendor.c_str();
    device.device_id = deviceId.c_str();
    return device;
}

struct RecordCase {
    DeviceInfo device;
    const char* name;
    const char* model;
    const char* address;  // what the name parses back to
};

// Checks the round trip a listed device depends on: the name made from a record must parse back to
// the same device, since the name is what a front end hands over to open it.
TEST(SaneDeviceRecord, NamesOpenTheListedDeviceAndModelTextsSayWhere) {
    // Vendor and product numbers are written as four hex digits, so 0x12 and 0x345 give "0012" and
    // "0345", and an empty serial drops its field with the separator. A network name leaves out
    // the serial "0". The plain IPv6 address becomes 32 hex digits without colons, while one with
    // a zone keeps its text.
    const RecordCase cases[] = {
        {Record("", 0x12, 0x345, "ABC123", "KX 4200"), "usb;0012;0345;ABC123", "KX 4200 on USB", ""},
        {Record("", 0x12, 0x345, "", "KX 4200"), "usb;0012;0345", "KX 4200 on USB", ""},
        {Record("", 0xabcd, 0x1, "SN 12 A", "KX"), "usb;abcd;0001;SN 12 A", "KX on USB", ""},
        {Record("", 0x12, 0x345, "S", ""), "usb;0012;0345;S", " on USB", ""},
        {Record("10.0.0.7", 0, 0, "0", "KX 4200"), "net;10.0.0.7", "KX 4200 on 10.0.0.7", "10.0.0.7"},
        {Record("2001:db8::1", 0, 0, "0", "KX"), "net;20010db8000000000000000000000001", "KX on 2001:db8::1",
         "2001:db8::1"},
        {Record("fe80::77:0:2%vc0", 0, 0, "0", "KX"), "net;fe80::77:0:2%vc0", "KX on fe80::77:0:2%vc0",
         "fe80::77:0:2%vc0"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        SANE_Device* record = SANEBackendVREX::getSaneDevice(c.device);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, c.name);
        EXPECT_STREQ(record->vendor, "Kestrin");
        EXPECT_STREQ(record->model, c.model);
        EXPECT_STREQ(record->type, "Scanner");
        const DeviceInfo parsed(record->name);
        EXPECT_TRUE(parsed.valid);
        EXPECT_EQ(parsed.isUSB, c.device.isUSB);
        EXPECT_STREQ(parsed.address.c_str(), c.address);
        // A network name carries just the address, so there are no numbers or serial to compare.
        if (c.device.isUSB) {
            EXPECT_EQ(parsed.vid, c.device.vid);
            EXPECT_EQ(parsed.pid, c.device.pid);
            EXPECT_STREQ(parsed.serial.c_str(), c.device.serial.c_str());
        }
        SANEBackendVREX::freeSaneDevice(record);
    }
}

TEST(SaneDeviceRecord, LongTextsAreBoundedAndUnopenableNamesAreNotListed) {
    // The model text is cut to 254 characters; the vendor is taken whole.
    const std::string longText(400, 'M');
    SANE_Device* record = SANEBackendVREX::getSaneDevice(Record("10.0.0.7", 0, 0, "0", longText, longText));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::strlen(record->model), 254u);
    EXPECT_EQ(std::string(record->model), longText.substr(0, 254));
    EXPECT_EQ(std::string(record->vendor), longText);
    SANEBackendVREX::freeSaneDevice(record);

    // A name the parser would refuse or cut would open nothing, or another device.
    EXPECT_EQ(SANEBackendVREX::getSaneDevice(Record("", 0x12, 0x345, std::string(300, 'S'), "KX")), nullptr);
    // The refusal is a null record, which callers must expect; there is nothing to free then.
    EXPECT_EQ(SANEBackendVREX::getSaneDevice(Record("10.0.0.7 x", 0, 0, "0", "KX")), nullptr);
}

// One record with the filter's settings. The expected vendor is a text and not a flag, because the
// filter may rewrite the vendor of a record it keeps.
struct FilterCase {
    const char* what;
    DeviceInfo device;
    int mask;
    VectorString vendors;
    const char* keptVendor;  // null: dropped
};

// A record passes the first test when its device ID contains "scn" in any case, anywhere, or when
// its model equals a configured one whose number shares a bit with the mask. It must then match
// the vendor list, where an empty list lets every vendor through.
TEST(DeviceFilter, ScannerLegacyAndVendorTests) {
    // The numbers are bits: "Old Net" with 2 fails mask 1 (2 & 1 is 0), and "Old Usb" with 1
    // passes mask 3 (1 & 3 is 1). The empty entry matches a record without a model.
    const std::vector<ScannerType> types = {{"Old Net", 2}, {"Old Usb", 1}, {"", 1}};
    // Has no "scn" in it, so a record with this ID depends on its model alone.
    const char* noScn = "MFG:Kestrin;CMD:PCL;MDL:x;";
    // The NORV cases show the order of the steps: the vendor is rewritten first and compared with
    // the list afterwards, so "NORV" meets "Norv-Industries". Just the all-upper and all-lower
    // spellings are rewritten; "Norv" stays and fails a list that holds the long name.
    const FilterCase cases[] = {
        {"scn in lower case inside another value",
         Record("10.0.0.2", 0, 0, "0", "A", "Kestrin", "MFG:Kestrin;DES:a scnner;"),
         1,
         {},
         "Kestrin"},
        {"no scn, no configured model", Record("10.0.0.2", 0, 0, "0", "A", "Kestrin", noScn), 3, {}, nullptr},
        {"no scn, usb model on the network with mask 3",
         Record("10.0.0.2", 0, 0, "0", "Old Usb", "K", noScn),
         3,
         {},
         "K"},
        {"no scn, net model with mask 1",
         Record("10.0.0.2", 0, 0, "0", "Old Net", "K", noScn),
         1,
         {},
         nullptr},
        {"model compared case-sensitively",
         Record("10.0.0.2", 0, 0, "0", "old net", "K", noScn),
         3,
         {},
         nullptr},
        {"empty model meets the empty model string",
         Record("10.0.0.2", 0, 0, "0", "", "K", noScn),
         1,
         {},
         "K"},
        {"vendor in any case",
         Record("10.0.0.2", 0, 0, "0", "A", "kestrin"),
         1,
         {"Other", "KESTRIN"},
         "kestrin"},
        {"vendor not listed", Record("10.0.0.2", 0, 0, "0", "A", "Kestrin"), 1, {"Other"}, nullptr},
        {"NORV becomes norv-industries",
         Record("10.0.0.2", 0, 0, "0", "A", "NORV"),
         1,
         {"Norv-Industries"},
         "norv-industries"},
        {"norv becomes norv-industries",
         Record("10.0.0.2", 0, 0, "0", "A", "norv"),
         1,
         {},
         "norv-industries"},
        {"Norv stays Norv", Record("10.0.0.2", 0, 0, "0", "A", "Norv"), 1, {}, "Norv"},
        {"Norv fails a list without it",
         Record("10.0.0.2", 0, 0, "0", "A", "Norv"),
         1,
         {"norv-industries"},
         nullptr},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<DeviceInfo> found = {c.device};
        const std::list<DeviceInfo> kept = SANEBackendVREX::select_devices(found, types, c.mask, c.vendors);
        if (c.keptVendor == nullptr) {
            EXPECT_TRUE(kept.empty());
        } else {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_STREQ(kept.front().vendor.c_str(), c.keptVendor);
        }
    }

    // Kept records keep the order of the search.
    std::list<DeviceInfo> found = {Record("10.0.0.3", 0, 0, "0", "B"),
                                   Record("10.0.0.9", 0, 0, "0", "drop", "K", noScn),
                                   Record("10.0.0.2", 0, 0, "0", "A")};
    const std::list<DeviceInfo> kept = SANEBackendVREX::select_devices(found, types, 3, {});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_STREQ(kept.front().address.c_str(), "10.0.0.3");
    EXPECT_STREQ(kept.back().address.c_str(), "10.0.0.2");
}

// The limit is exclusive: at 1000 ms the pass goes on, at 1001 it ends. The callback acts only
// when it is called, so a pass can overrun the second by the time between two calls. Kind 1 is not
// bound by the limit and goes on even at 60000.
TEST(NetworkSearch, APassEndsAtTheFirstCheckAfterOneSecond) {
    TRDCommon::DiscoveryCallback callback;
    const struct {
        uint32_t kind;
        uint64_t elapsed;
        bool goOn;
    } cases[] = {{0, 0, true}, {0, 1000, true}, {0, 1001, false}, {0, 60000, false}, {1, 60000, true}};
    for (const auto& c : cases) {
        const KestrinFramework::Common::ISCallback::Parameters p{c.kind, c.elapsed, 0};
        EXPECT_EQ(callback.execute(p), c.goOn) << c.kind << " " << c.elapsed;
    }
}

// Makes a network record for the list tests. The tests never free these records: replace takes
// them over, also when it keeps its earlier array.
SANE_Device* Sane(const char* address, const char* model) {
    return SANEBackendVREX::getSaneDevice(Record(address, 0, 0, "0", model));
}

TEST(HandedOutList, AnEqualListKeepsTheArrayAnotherReplacesIt) {
    SANEBackendVREX::DeviceList list;
    const SANE_Device** first = list.replace({Sane("10.0.0.2", "A"), Sane("10.0.0.3", "B")});
    ASSERT_NE(first[0], nullptr);
    // Kept to compare pointers later, which shows that the record itself survived and not just an
    // equal one.
    const SANE_Device* firstRecord = first[0];
    EXPECT_EQ(first[2], nullptr);

    // The same devices again: the array a reader may still hold stays as it was.
    const SANE_Device** again = list.replace({Sane("10.0.0.2", "A"), Sane("10.0.0.3", "B")});
    // The pointer must be the same, not merely the contents; a reader walking the first array
    // would otherwise be left with freed memory.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[0], firstRecord);
    EXPECT_STREQ(again[1]->name, "net;10.0.0.3");

    // Other devices: a new array (the earlier one is freed; LeakSanitizer sees no leak either way).
    const SANE_Device** other = list.replace({Sane("10.0.0.2", "A")});
    // From here on first and again point to a freed array and must not be read.
    ASSERT_NE(other[0], nullptr);
    EXPECT_STREQ(other[0]->name, "net;10.0.0.2");
    EXPECT_EQ(other[1], nullptr);
    // No devices still gives an array, holding just the closing null, so callers can walk it
    // without a null check.
    const SANE_Device** none = list.replace({});
    EXPECT_EQ(none[0], nullptr);
}

// Listings of two threads at once give the same list, and neither's array is freed under it.
TEST(Listing, TwoThreadsListTheSame) {
    SANE_Int version = 0;
    ASSERT_EQ(SANEBackendVREX::backend_init(&version, nullptr), SANE_STATUS_GOOD);
    // Copies the texts out of the array, so that the comparisons do not depend on how long the
    // array or its records live.
    auto names = [](const SANE_Device** list) {
        std::vector<std::string> out;
        for (; *list != nullptr; ++list)
            out.push_back(std::string((*list)->name) + "|" + (*list)->vendor + "|" + (*list)->model);
        return out;
    };
    const SANE_Device** reference = nullptr;
    ASSERT_EQ(SANEBackendVREX::backend_get_devices(&reference, SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_NE(reference, nullptr);
    const std::vector<std::string> expected = names(reference);
    // One slot for each thread, sized before the threads start, so they write without a lock.
    std::vector<std::vector<std::string>> seen(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The index is captured by value because the loop goes on changing t; the rest is shared
        // by reference and outlives the threads through the join below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const SANE_Device** list = nullptr;
                if (SANEBackendVREX::backend_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD) return;
                seen[t] = names(list);
                // Stops with the differing list left in the slot, where a further round could
                // overwrite it; the checks after the join then show it.
                if (seen[t] != expected) return;
            }
        });
    }
    // Both threads must end before the slots are read and before backend_exit shuts the backend
    // down.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(seen[1], expected);
    // A null place for the result is refused with a status, also while the backend is initialized.
    EXPECT_EQ(SANEBackendVREX::backend_get_devices(nullptr, SANE_FALSE), SANE_STATUS_INVAL);
    SANEBackendVREX::backend_exit();
}

}  // namespace
