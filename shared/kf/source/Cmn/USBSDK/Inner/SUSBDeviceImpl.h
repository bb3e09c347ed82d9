/*
 * Holds the state that a device shares with its control and interface: the info it came from, the
 * libusb device and two claim flags that keep close from succeeding.
 */
#pragma once

#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/USBSDK/Inner/SUSBDeviceInfoImpl.h"
#include "Linux/USBSDK/Inner/SLibUSB10Device.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

class SUSBDeviceImpl : public SNoncopyable {
public:
    explicit SUSBDeviceImpl(const SSharedPtr<SUSBDeviceInfoImpl>& info) : info(info) {}
    ~SUSBDeviceImpl() { close(); }

    SUSBRes::E open();
    bool isOpened() const { return device.isOpened(); }
    bool close();
    SUSBRes::E getBusAddress(uint16_t& bus, uint16_t& address);

    SSharedPtr<SUSBDeviceInfoImpl> info;
    SLibUSBDevice device;
    // Set and cleared by SUSBDeviceControlImpl, not by this class.
    bool controlOpened = false;
    bool interfaceOpened = false;
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
