// SANE device names: what the listing writes parses back to the same device, and what does not fit
// is refused rather than cut. Device records from discovery and their device-ID fields.
#include <gtest/gtest.h>

#include <string>

#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "backend/kfutils/deviceinfo.h"
#include "backend/sanename.h"

namespace {

using TRDCommon::DeviceInfo;

// Rows fill these fields by position, so a field inserted in the middle shifts the values of every
// row. Everything after valid is compared only when valid is true; in the refused rows those
// values are filler.
struct NameCase {
    const char* name;
    bool valid;
    bool usb;
    int vid, pid;
    std::string address;
    std::string serial;
    // The name the writer gives the parsed record; empty when it is the name itself.
    const char* written;
};

const std::string kLongSerial(200, 'S');

// USB numbers are hexadecimal with one to four digits: "12" is read as 0x12, which is 18, and
// written back padded as "0012", while "FFFF" comes back in lower case. Five digits or an empty
// number refuse the whole name, but an empty or absent serial does not.
const NameCase kNames[] = {
    {"net;192.168.0.5", true, false, 0, 0, "192.168.0.5", "", nullptr},
    {"net;20010db8000000000000000000000001", true, false, 0, 0, "2001:db8::1", "", nullptr},
    // A scoped IPv6 address keeps its text, scope included.
    {"net;fe80::1%eth0", true, false, 0, 0, "fe80::1%eth0", "", nullptr},
    {"net;fe80::21b:aaff:fe00:1%2", true, false, 0, 0, "fe80::21b:aaff:fe00:1%2", "", nullptr},
    // 31 digits: the last one is the sixteenth byte on its own.
    {"net;20010db800000000000000000000001", true, false, 0, 0, "2001:db8::1", "",
     "net;20010db8000000000000000000000001"},
    {"net;20010db80000000000000000000000", false, false, 0, 0, "", "", nullptr},  // 30 digits
    {"net;2001db8zz0000000000000000000000", false, false, 0, 0, "", "", nullptr},
    {"net;", false, false, 0, 0, "", "", nullptr},
    {"usb;0012;0345;XY99", true, true, 0x12, 0x345, "", "XY99", nullptr},
    {"usb;04f9;0a2b;SN 123 45", true, true, 0x4f9, 0xa2b, "", "SN 123 45", nullptr},
    {"usb;0012;0345;", true, true, 0x12, 0x345, "", "", "usb;0012;0345"},
    {"usb;12;345", true, true, 0x12, 0x345, "", "", "usb;0012;0345"},
    {"usb;ffff;FFFF", true, true, 0xffff, 0xffff, "", "", "usb;ffff;ffff"},
    {"usb;0012", false, true, 0, 0, "", "", nullptr},
    {"usb;12345;0345", false, true, 0, 0, "", "", nullptr},
    {"usb;;0345", false, true, 0, 0, "", "", nullptr},
    {"scanner0", false, true, 0, 0, "", "", nullptr},
    {"", false, true, 0, 0, "", "", nullptr},
};

TEST(SaneDeviceName, ParsesEveryFormAndWritesItBack) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const DeviceInfo d(c.name);
        EXPECT_EQ(c.valid, d.valid);
        if (!c.valid) continue;
        EXPECT_EQ(c.usb, d.isUSB);
        EXPECT_EQ(c.vid, d.vid);
        EXPECT_EQ(c.pid, d.pid);
        // The std::string on the left makes this a comparison of text; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(c.address, d.address.c_str());
        EXPECT_EQ(c.serial, d.serial.c_str());
        char out[SANEBackendVREX::kSaneNameSize];
        // An assert rather than an expect, because out is uninitialised and may be read as a
        // string only once the writer has succeeded. A failure here also ends the test, so later
        // rows are not tried.
        ASSERT_EQ(SANE_STATUS_GOOD, SANEBackendVREX::make_sane_name(d, out, sizeof out));
        EXPECT_STREQ(c.written != nullptr ? c.written : c.name, out);
    }
}

TEST(SaneDeviceName, LongSerialNumbersRoundTripOrAreRefusedWhole) {
    // The prefix is 14 characters, so this name has 214 and fits the buffer with room to spare.
    const std::string fits = "usb;0012;0345;" + kLongSerial;
    const DeviceInfo d(fits.c_str());
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(kLongSerial, d.serial.c_str());
    char out[SANEBackendVREX::kSaneNameSize];
    ASSERT_EQ(SANE_STATUS_GOOD, SANEBackendVREX::make_sane_name(d, out, sizeof out));
    EXPECT_EQ(fits, out);

    // 241 characters of serial make a name of 255: the longest that fits the listing's buffer.
    const std::string longest = "usb;0012;0345;" + std::string(241, 'L');
    // 14 + 241 = 255 characters, and the terminating null takes the last byte of the buffer.
    ASSERT_TRUE(DeviceInfo(longest.c_str()).valid);
    ASSERT_EQ(SANE_STATUS_GOOD,
              SANEBackendVREX::make_sane_name(DeviceInfo(longest.c_str()), out, sizeof out));
    EXPECT_EQ(longest, out);
    const std::string tooLongForName = "usb;0012;0345;" + std::string(242, 'L');
    // One more character makes 14 + 242 = 256, which leaves no place for the terminating null. The
    // parser's bound of 255 is not reached here, so the refusal is the writer's.
    EXPECT_EQ(SANE_STATUS_INVAL,
              SANEBackendVREX::make_sane_name(DeviceInfo(tooLongForName.c_str()), out, sizeof out));
    // The buffer held the 255-character name from the call before, so an empty string here shows
    // that a refusal clears it.
    EXPECT_STREQ("", out);

    // The parser's own bound: 255 characters of serial, or of address.
    EXPECT_TRUE(DeviceInfo(("usb;1;2;" + std::string(255, 'x')).c_str()).valid);
    // This bound is on the serial alone, not on the name. A serial of 255 parses, yet its written
    // name would need 14 + 255 = 269 characters, so a valid record is not always one that can be
    // written.
    EXPECT_FALSE(DeviceInfo(("usb;1;2;" + std::string(256, 'x')).c_str()).valid);
    // The final dot counts towards the length: 254 + 1 = 255 is accepted, and 255 + 1 = 256 below
    // is not.
    EXPECT_TRUE(DeviceInfo(("net;" + std::string(254, 'a') + ".").c_str()).valid);
    EXPECT_FALSE(DeviceInfo(("net;" + std::string(255, 'a') + ".").c_str()).valid);
}

TEST(SaneDeviceName, TheWriterRefusesWhatTheParserCouldNotReadBack) {
    KestrinFramework::Common::Net::STCPDeviceInfo net;
    char out[SANEBackendVREX::kSaneNameSize];
    net.ipAddress = "10.0.0.1 extra";
    // This record comes from discovery and has not been through the name parser, so the writer has
    // to check the address itself. The space and the text after it make it refuse.
    EXPECT_EQ(SANE_STATUS_INVAL, SANEBackendVREX::make_sane_name(DeviceInfo(net), out, sizeof out));
    // The writer spells an IPv6 address as its 16 bytes in 32 hex digits without colons, and the
    // parser turns that back into the short form. Each DeviceInfo(net) is built anew, so it picks
    // up the changed address.
    net.ipAddress = "2001:db8::7";
    ASSERT_EQ(SANE_STATUS_GOOD, SANEBackendVREX::make_sane_name(DeviceInfo(net), out, sizeof out));
    EXPECT_STREQ("net;20010db8000000000000000000000007", out);
    EXPECT_STREQ("2001:db8::7", DeviceInfo(out).address.c_str());
    // A buffer too small for the name gives no partial name.
    char small[12];
    // The numbers are padded on writing, so the name would be "usb;0001;0002;ABCDEF": 20
    // characters and a null, against 12 bytes.
    EXPECT_EQ(SANE_STATUS_INVAL,
              SANEBackendVREX::make_sane_name(DeviceInfo("usb;1;2;ABCDEF"), small, sizeof small));
    EXPECT_STREQ("", small);
}

// The MDL and MFG fields of the device ID win over the record's own model and vendor names. The
// model name from discovery is still kept, as reportedModel.
TEST(BackendDeviceRecord, DiscoveryRecordsTakeModelAndVendorFromTheDeviceId) {
    KestrinFramework::Common::Net::STCPDeviceInfo net;
    net.ipAddress = "192.0.2.7";
    net.modelName = "normalised model";
    net.vendorName = "normalised vendor";
    net.deviceId = "MFG:Kestrin;CMD:SCN;MDL:Model 9;";
    const DeviceInfo n(net);
    EXPECT_FALSE(n.isUSB);
    // No serial is set on the network record, and the result carries the text "0", not an empty
    // string.
    EXPECT_STREQ("0", n.serial.c_str());
    EXPECT_STREQ("Kestrin", n.vendor.c_str());
    EXPECT_STREQ("Model 9", n.model.c_str());
    EXPECT_STREQ("normalised model", n.reportedModel.c_str());

    KestrinFramework::Common::USB::SUSBDeviceInfo usb;
    usb.vendorId = 0x4f9;
    usb.productId = 0x1234;
    usb.serialNumber = "E7 99";
    usb.modelName = "product string";
    // MFG is present but empty, and MDL has no closing semicolon: the first gives an empty vendor,
    // the second runs to the end of the text.
    usb.deviceId = "MFG:;MDL:X1";
    const DeviceInfo u(usb);
    EXPECT_TRUE(u.isUSB);
    EXPECT_EQ(0x4f9, u.vid);
    EXPECT_STREQ("", u.vendor.c_str());
    EXPECT_STREQ("X1", u.model.c_str());
    char out[SANEBackendVREX::kSaneNameSize];
    ASSERT_EQ(SANE_STATUS_GOOD, SANEBackendVREX::make_sane_name(u, out, sizeof out));
    // A space is accepted in a serial, though not in a network address. Model and vendor are not
    // part of the name, so the record read back is compared by vid, pid and serial only.
    EXPECT_STREQ("usb;04f9;1234;E7 99", out);
    const DeviceInfo back(out);
    EXPECT_EQ(u.vid, back.vid);
    EXPECT_EQ(u.pid, back.pid);
    EXPECT_STREQ(u.serial.c_str(), back.serial.c_str());
}

TEST(BackendDeviceRecord, DeviceIdFieldsAndModelOrder) {
    // A value runs from just after the key to the next semicolon or the end of the text. A missing
    // field and an empty one both give "", so callers cannot tell them apart, and the key is
    // matched with its case.
    EXPECT_STREQ("Model 9", TRDCommon::getDeviceIdField("MFG:K;MDL:Model 9;", "MDL:").c_str());
    EXPECT_STREQ("tail", TRDCommon::getDeviceIdField("MFG:K;MDL:tail", "MDL:").c_str());
    EXPECT_STREQ("", TRDCommon::getDeviceIdField("MFG:K;MDL:;", "MDL:").c_str());
    EXPECT_STREQ("", TRDCommon::getDeviceIdField("MFG:K;", "MDL:").c_str());
    EXPECT_STREQ("", TRDCommon::getDeviceIdField("mdl:lower;", "MDL:").c_str());
    DeviceInfo b10("usb;1;1"), b9("usb;1;1");
    b10.model = "B10";
    b9.model = "B9";
    // The order agrees with text, not with the numbers: after the shared 'B', '1' sorts before
    // '9', so B10 comes first.
    EXPECT_TRUE(TRDCommon::compareDeviceInfo(b10, b9));
    EXPECT_FALSE(TRDCommon::compareDeviceInfo(b9, b10));
    // A record must not come before itself; std::sort and the like require such a strict order.
    EXPECT_FALSE(TRDCommon::compareDeviceInfo(b9, b9));
}

}  // namespace
