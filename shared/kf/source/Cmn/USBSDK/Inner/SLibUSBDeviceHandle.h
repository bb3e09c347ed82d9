/*
 * Ties libusb's own device reference counting to SSharedHandle, so each non-empty
 * SLibUSBDeviceHandle holds one libusb reference and drops it when destroyed.
 */
#pragma once

#include <libusb.h>

#include "Cmn/USBSDK/Inner/SSharedHandle.h"

namespace KestrinFramework {

template <>
struct SSharedHandleHelperTraits<libusb_device*> {
    static void AddRef(libusb_device* device) { libusb_ref_device(device); }
    static void Release(libusb_device* device) { libusb_unref_device(device); }
};

namespace USBSDK {
namespace Inner {
typedef SSharedHandle<libusb_device*> SLibUSBDeviceHandle;
}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
