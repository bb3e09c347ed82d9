/*
 * Opens and closes the libusb device behind a device info, answering MISUSE when a call comes in
 * the wrong state.
 */
#include "Cmn/USBSDK/Inner/SUSBDeviceImpl.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

SUSBRes::E SUSBDeviceImpl::open() {
    if (!info || device.isOpened() || info->device.isEmpty()) return SUSBRes::MISUSE;
    return device.open(*info);
}

bool SUSBDeviceImpl::close() {
    // An open control or interface still uses the handle, so false is returned and the device
    // stays open.
    if (!device.isOpened() || controlOpened || interfaceOpened) return false;
    device.close();
    return true;
}

SUSBRes::E SUSBDeviceImpl::getBusAddress(uint16_t& bus, uint16_t& address) {
    if (!device.isOpened()) return SUSBRes::MISUSE;
    device.getBusAddress(bus, address);
    return SUSBRes::SUCCESS;
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
