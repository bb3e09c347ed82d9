// The backend's record of one scanner: how to reach it (USB identifiers and serial number, or a
// network address) and what it is (model, vendor, IEEE 1284 device ID).
#pragma once

#include <string>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace Common {
namespace Net {
class SNetDeviceInfo;
}
namespace USB {
class SUSBDeviceInfo;
}
}  // namespace Common
}  // namespace KestrinFramework

namespace TRDCommon {

typedef KestrinFramework::TKFString<char> KFString;

// The longest network address text or serial number a SANE device name may carry.
const size_t kMaxNameField = 255;

class DeviceInfo {
public:
    explicit DeviceInfo(const KestrinFramework::Common::Net::SNetDeviceInfo& net);
    explicit DeviceInfo(const KestrinFramework::Common::USB::SUSBDeviceInfo& usb);
    // Parses "net;ADDRESS", "usb;vvvv;pppp;SERIAL" or "usb;vvvv;pppp"; `valid` tells whether it did.
    explicit DeviceInfo(const char* saneName);
    ~DeviceInfo();

    void setVendor(const std::string& name);
    // From a non-null device ID: vendor from "MFG:", then model from "MDL:".
    void setModelVendorFromDeviceId(const char* deviceId);
    void dump_Device(DeviceInfo* record);

    KFString reportedModel;
    KFString reportedVendor;
    KFString address;
    KFString serial;
    KFString device_id;
    KFString model;
    KFString vendor;
    int vid;
    int pid;
    bool valid;
    bool isUSB;

private:
    bool parseNetName(const char* text);
    bool parseUsbName(const char* text);
};

// The value after the first occurrence of key (colon included) up to the next ";" or the end.
KFString getDeviceIdField(const char* deviceId, const char* key);
// Byte-wise order of the models.
bool compareDeviceInfo(const DeviceInfo& a, const DeviceInfo& b);

}  // namespace TRDCommon
