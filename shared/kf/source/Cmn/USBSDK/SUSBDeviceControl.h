/*
 * Sends control requests to a USB device through an implementation class that is only
 * forward-declared here.
 */
#pragma once

#include <cstdint>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {

class SUSBDevice;
namespace Inner {
class SUSBDeviceControlImpl;
}

// Endpoint 0 of an open device; one open control per device.
class SUSBDeviceControl : public SNoncopyable {
public:
    explicit SUSBDeviceControl(const SUSBDevice& device);
    ~SUSBDeviceControl();

    SUSBRes::E open();
    bool isOpened() const;
    void close();
    SUSBRes::E reset();
    SUSBRes::E setActiveConfiguration(uint8_t configuration);
    // Bit 7 of requestType gives the direction: set, the device fills data; clear, data is sent to
    // it.
    SUSBRes::E controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                               void* data, uint16_t length, uint32_t timeoutMs, uint16_t& transferred);

private:
    // Owned; deleted by the destructor.
    Inner::SUSBDeviceControlImpl* m_impl;
};

}  // namespace USBSDK
}  // namespace KestrinFramework
