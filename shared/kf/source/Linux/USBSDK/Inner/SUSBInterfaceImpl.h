/*
 * State of one bulk channel to a device: the shared device, the usblp node, and the interface and
 * endpoint numbers used when the node isn't open. The destructor closes the channel.
 */
#pragma once

#include <atomic>

#include "Cmn/USBSDK/Inner/SUSBDeviceImpl.h"
#include "Linux/USBSDK/Inner/SUSBLPDevice.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

class SUSBInterfaceImpl : public SNoncopyable {
public:
    explicit SUSBInterfaceImpl(const SSharedPtr<SUSBDeviceImpl>& device) : device(device) {}
    ~SUSBInterfaceImpl();

    SUSBRes::E open();
    void close();
    SUSBRes::E bulkRead(void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred);
    SUSBRes::E bulkWrite(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred);

    SSharedPtr<SUSBDeviceImpl> device;
    SUSBLPDevice lp;
    uint8_t interfaceNumber = 0;
    // Both endpoints stay 0 when the usblp node was opened, as that route doesn't need them.
    uint8_t inEndpoint = 0;
    uint8_t outEndpoint = 0;
    bool opened = false;
    // The owner's cancel flag, or null; see SUSBInterface::setInterruptFlag.
    const std::atomic<bool>* interrupt = nullptr;
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
