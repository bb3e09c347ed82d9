/*
 * Declares the control side of a device: an object that claims a shared SUSBDeviceImpl while open
 * and forwards requests to it.
 */
#pragma once

#include "Cmn/USBSDK/Inner/SUSBDeviceImpl.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

class SUSBDeviceControlImpl : public SNoncopyable {
public:
    explicit SUSBDeviceControlImpl(const SSharedPtr<SUSBDeviceImpl>& device) : device(device) {}
    // Gives the claim back, since the device cannot be closed while it stands.
    ~SUSBDeviceControlImpl() { close(); }

    SUSBRes::E open();
    void close();
    SUSBRes::E reset();
    SUSBRes::E setActiveConfiguration(uint8_t configuration);
    SUSBRes::E controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                               void* data, uint16_t length, uint32_t timeoutMs, uint16_t& transferred);

    // Shared ownership keeps the device object alive until close has cleared its flag.
    SSharedPtr<SUSBDeviceImpl> device;
    bool opened = false;
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
