/*
 * Gates control requests to an opened device. open claims the device by setting a flag here and
 * one on the shared SUSBDeviceImpl, the requests answer MISUSE without that claim, and close
 * clears both flags.
 */
#include "Cmn/USBSDK/Inner/SUSBDeviceControlImpl.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

SUSBRes::E SUSBDeviceControlImpl::open() {
    // The flag on the device admits one control at a time, even when several objects share the
    // device.
    if (!device || !device->isOpened() || opened || device->controlOpened) return SUSBRes::MISUSE;
    opened = true;
    device->controlOpened = true;
    return SUSBRes::SUCCESS;
}

void SUSBDeviceControlImpl::close() {
    // A control that never opened must not clear a claim held by another one, and its device
    // pointer may be null.
    if (!opened) return;
    opened = false;
    device->controlOpened = false;
}

SUSBRes::E SUSBDeviceControlImpl::reset() {
    if (!opened) return SUSBRes::MISUSE;
    return device->device.reset();
}

SUSBRes::E SUSBDeviceControlImpl::setActiveConfiguration(uint8_t configuration) {
    if (!opened) return SUSBRes::MISUSE;
    return device->device.setActiveConfiguration(configuration);
}

SUSBRes::E SUSBDeviceControlImpl::controlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                                  uint16_t index, void* data, uint16_t length,
                                                  uint32_t timeoutMs, uint16_t& transferred) {
    transferred = 0;
    if (!opened) return SUSBRes::MISUSE;
    // An empty transfer reports success without sending anything to the device.
    if (length == 0) return SUSBRes::SUCCESS;
    return device->device.controlTransfer(requestType, request, value, index, data, length, timeoutMs,
                                          transferred);
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
