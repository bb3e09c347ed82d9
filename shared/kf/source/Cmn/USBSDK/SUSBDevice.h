#pragma once

#include <cstdint>

#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/USBSDK/SUSBDeviceInfo.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {

namespace Inner {
class SUSBDeviceImpl;
}

// No operation of the system fills or reads one.
struct SUSBConfigurationDescriptor {
    uint8_t index = 0;
};

// A found device opened through libusb, with the kernel printer driver detached from its printer
// interface while it is open. Control and interface objects made from it share it.
class SUSBDevice {
public:
    explicit SUSBDevice(const SUSBDeviceInfo& info);
    ~SUSBDevice();

    SUSBRes::E open();
    bool isOpened() const;
    // False while a control or interface object of the device is open.
    bool close();
    SUSBRes::E getConfigurationDescriptor(uint8_t index, SUSBConfigurationDescriptor& out) const;

    const SSharedPtr<Inner::SUSBDeviceImpl>& impl() const { return m_impl; }

private:
    SSharedPtr<Inner::SUSBDeviceImpl> m_impl;
};

}  // namespace USBSDK
}  // namespace KestrinFramework
