#pragma once

#include "Cmn/USBSDK/SUSBDeviceInfo.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// A system error number, by its symbolic name.
SUSBRes::E TranslateError(int error);

// Reads the extended device ID with the vendor request on endpoint 0 when the device ID announces
// it, and stores it in `info`.
SUSBRes::E FillExtendedDeviceID(SUSBDeviceInfo& info);

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
