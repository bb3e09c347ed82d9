// Device records: their defaults, the copy of every field, clones, and a network record that makes
// no port.
#include <gtest/gtest.h>

#include <memory>

#include "Cmn/Common/ISIdDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/Common/SNetDeviceInfo.h"
#include "FakeDevicePort.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

// The smallest concrete record with identifiers.
class IdRecord : public ISIdDeviceInfo {
public:
    // The two port overrides do nothing and only make the class instantiable; no test here opens a
    // device with this record.
    ISDevicePort* createPort() const override { return nullptr; }
    void deletePort(ISDevicePort*) const override {}
};

// Takes the base class by reference, so one set of expectations serves every record class derived
// from it.
void ExpectDefaultSettings(const ISDeviceInfo& record) {
    EXPECT_EQ(record.connectTimeout, 60000u);
    EXPECT_EQ(record.writeCommandTimeout, 5000u);
    EXPECT_EQ(record.readCommandTimeout, 5000u);
    EXPECT_EQ(record.betweenWriteAndReadPause, 0u);
    EXPECT_EQ(record.wholeTimeout, 60000u);
    EXPECT_EQ(record.errorRetryPause, 1000u);
    EXPECT_EQ(record.errorRetryCount, 2u);
    EXPECT_EQ(record.dataPortionSize, 65536u);
}

// The eight link settings get the values 1 to 8, each different from its default. A setting that a
// copy skips or swaps with another therefore shows up in the comparison.
Net::SNetDeviceInfo FilledNetRecord() {
    Net::SNetDeviceInfo r;
    r.connectTimeout = 1;
    r.writeCommandTimeout = 2;
    r.readCommandTimeout = 3;
    r.betweenWriteAndReadPause = 4;
    r.wholeTimeout = 5;
    r.errorRetryPause = 6;
    r.errorRetryCount = 7;
    r.dataPortionSize = 8;
    r.ipAddress = "fe80::1%eth0";
    r.secondIpAddress = "fe80::2";
    r.localIpAddress = "fe80::3";
    r.spareText = "spare";
    r.port = 9400;
    r.modelName = "Model";
    r.vendorName = "Vendor";
    r.serialNumber = "SN1";
    r.systemDescription = "descr";
    r.deviceId = "MFG:V;MDL:M;";
    r.location = "here";
    r.systemName = "name";
    r.interfaceCount = 3;
    r.macAddress = "00:11:22:33:44:55";
    r.extendedDeviceId = "ext";
    return r;
}

// The fields are listed by hand. A field added to the record needs a line here and a value in
// FilledNetRecord, or a copy that loses it goes unnoticed.
void ExpectSameNetRecord(const Net::SNetDeviceInfo& a, const Net::SNetDeviceInfo& b) {
    EXPECT_EQ(a.connectTimeout, b.connectTimeout);
    EXPECT_EQ(a.writeCommandTimeout, b.writeCommandTimeout);
    EXPECT_EQ(a.readCommandTimeout, b.readCommandTimeout);
    EXPECT_EQ(a.betweenWriteAndReadPause, b.betweenWriteAndReadPause);
    EXPECT_EQ(a.wholeTimeout, b.wholeTimeout);
    EXPECT_EQ(a.errorRetryPause, b.errorRetryPause);
    EXPECT_EQ(a.errorRetryCount, b.errorRetryCount);
    EXPECT_EQ(a.dataPortionSize, b.dataPortionSize);
    // Texts are compared by content, as two records need not share a buffer.
    EXPECT_STREQ(a.ipAddress.c_str(), b.ipAddress.c_str());
    EXPECT_STREQ(a.secondIpAddress.c_str(), b.secondIpAddress.c_str());
    EXPECT_STREQ(a.localIpAddress.c_str(), b.localIpAddress.c_str());
    EXPECT_STREQ(a.spareText.c_str(), b.spareText.c_str());
    EXPECT_EQ(a.port, b.port);
    EXPECT_STREQ(a.modelName.c_str(), b.modelName.c_str());
    EXPECT_STREQ(a.vendorName.c_str(), b.vendorName.c_str());
    EXPECT_STREQ(a.serialNumber.c_str(), b.serialNumber.c_str());
    EXPECT_STREQ(a.systemDescription.c_str(), b.systemDescription.c_str());
    EXPECT_STREQ(a.deviceId.c_str(), b.deviceId.c_str());
    EXPECT_STREQ(a.location.c_str(), b.location.c_str());
    EXPECT_STREQ(a.systemName.c_str(), b.systemName.c_str());
    EXPECT_EQ(a.interfaceCount, b.interfaceCount);
    EXPECT_STREQ(a.macAddress.c_str(), b.macAddress.c_str());
    EXPECT_STREQ(a.extendedDeviceId.c_str(), b.extendedDeviceId.c_str());
}

}  // namespace

TEST(DeviceRecord, EveryRecordClassStartsWithTheDefaultLinkSettings) {
    fake::Link link;
    ExpectDefaultSettings(Net::SNetDeviceInfo());
    ExpectDefaultSettings(IdRecord());
    // The fake record is built on a link, which is declared first so that it outlives the record.
    ExpectDefaultSettings(fake::FakeDeviceInfo(link));

    const Net::SNetDeviceInfo net;
    EXPECT_EQ(net.port, 0);
    EXPECT_EQ(net.interfaceCount, 0u);
    EXPECT_TRUE(net.ipAddress.isEmpty());
    EXPECT_TRUE(net.extendedDeviceId.isEmpty());
}

TEST(DeviceRecord, NetRecordCopiesAssignsAndClonesEveryField) {
    const Net::SNetDeviceInfo filled = FilledNetRecord();

    const Net::SNetDeviceInfo copied(filled);
    ExpectSameNetRecord(copied, filled);

    Net::SNetDeviceInfo assigned;
    // The target already holds a different address, so the assignment has to replace old text and
    // not merely fill empty fields.
    assigned.ipAddress = "10.0.0.1";
    assigned = filled;
    ExpectSameNetRecord(assigned, filled);

    Net::SNetDeviceInfo& self = assigned;
    // Self-assignment through a second name: an operator that released its own text before copying
    // would lose the fields compared next.
    assigned = self;
    ExpectSameNetRecord(assigned, filled);

    // The caller owns the clone, and unique_ptr deletes it through the base class pointer.
    std::unique_ptr<ISDeviceInfo> clone(filled.clone());
    // The cast succeeds only if the clone kept its derived type; a copy of the base part alone
    // would lose the network fields.
    const auto* netClone = dynamic_cast<const Net::SNetDeviceInfo*>(clone.get());
    ASSERT_NE(netClone, nullptr);
    ExpectSameNetRecord(*netClone, filled);
    EXPECT_EQ(clone->createPort(), nullptr);
    // deletePort has to accept the null that createPort returned.
    clone->deletePort(nullptr);
}

TEST(DeviceRecord, NetRecordMakesNoPortSoTheDeviceDoesNotOpen) {
    SDevice device;
    // createPort of this record returns null, so open reports UNKNOWN and the device stays closed.
    EXPECT_EQ(device.open(FilledNetRecord()), SDeviceRes::UNKNOWN);
    EXPECT_FALSE(device.isOpened());
    // Nothing of the record was taken over.
    uint32_t whole = 0;
    // The record carries a whole timeout of 5, so reading 60000 shows that the device kept its own
    // default. The variable starts at 0, so a getter that wrote nothing would fail too.
    device.getWholeTimeout(whole);
    EXPECT_EQ(whole, 60000u);
}

TEST(DeviceRecord, IdRecordKeepsIdentifiersAndAnEmptyNameForNullOrEmptyText) {
    IdRecord record;
    EXPECT_EQ(record.getVendorId(), 0);
    EXPECT_EQ(record.getProductId(), 0);
    EXPECT_TRUE(record.getModelName().isEmpty());

    record.setVendorId(0x04f9);
    // The largest 16-bit value must come back as 65535; kept in a signed 16-bit field it would
    // read as -1.
    record.setProductId(0xffff);
    EXPECT_EQ(record.getVendorId(), 0x04f9);
    EXPECT_EQ(record.getProductId(), 0xffff);

    record.setModelName("Scanner 1");
    EXPECT_STREQ(record.getModelName().c_str(), "Scanner 1");
    // A name is already set here, so null text has to clear it and not leave the old one standing.
    record.setModelName(static_cast<const char*>(nullptr));
    EXPECT_TRUE(record.getModelName().isEmpty());
    record.setModelName(TKFString<char>("Scanner 2"));
    EXPECT_STREQ(record.getModelName().c_str(), "Scanner 2");
    // Empty text has the same effect as null and removes "Scanner 2".
    record.setModelName("");
    EXPECT_TRUE(record.getModelName().isEmpty());
}
