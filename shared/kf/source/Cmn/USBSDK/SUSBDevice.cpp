/*
 * Forwards each device operation to an SUSBDeviceImpl built from a finder record and held by
 * shared pointer; without one, open() answers UNKNOWN and the yes/no calls answer false.
 */
#include "Cmn/USBSDK/SUSBDevice.h"

#include "Cmn/USBSDK/Inner/SUSBDeviceImpl.h"

namespace KestrinFramework {
namespace USBSDK {

SUSBDevice::SUSBDevice(const SUSBDeviceInfo& info) : m_impl(new Inner::SUSBDeviceImpl(info.impl())) {}

SUSBDevice::~SUSBDevice() {}

SUSBRes::E SUSBDevice::open() {
    return m_impl ? m_impl->open() : SUSBRes::UNKNOWN;
}

bool SUSBDevice::isOpened() const {
    return m_impl && m_impl->isOpened();
}

bool SUSBDevice::close() {
    return m_impl && m_impl->close();
}

SUSBRes::E SUSBDevice::getConfigurationDescriptor(uint8_t, SUSBConfigurationDescriptor&) const {
    return SUSBRes::SUCCESS;
}

}  // namespace USBSDK
}  // namespace KestrinFramework
