#pragma once

#include "Cmn/USBSDK/Inner/SLibUSBDeviceHandle.h"
#include "Cmn/USBSDK/SUSBDeviceDescriptor.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// The device data proper, shared by every copy of a finder record.
struct SUSBDeviceInfoImplBase {
    SUSBDeviceDescriptor descriptor;
    TKFString<char> deviceId;  // without its two length bytes
    bool valid = false;
};

struct SUSBDeviceInfoImpl : SUSBDeviceInfoImplBase {
    SLibUSBDeviceHandle device;
    TKFString<char> nativeDevicePath;  // the usblp node, empty when none
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
