/*
 * Passes control-pipe calls on to an SUSBDeviceControlImpl, which is built on the device's shared
 * implementation. Without an implementation, the calls that return a result answer UNKNOWN.
 */
#include "Cmn/USBSDK/SUSBDeviceControl.h"

#include "Cmn/USBSDK/Inner/SUSBDeviceControlImpl.h"
#include "Cmn/USBSDK/SUSBDevice.h"

namespace KestrinFramework {
namespace USBSDK {

SUSBDeviceControl::SUSBDeviceControl(const SUSBDevice& device)
    : m_impl(new Inner::SUSBDeviceControlImpl(device.impl())) {}

SUSBDeviceControl::~SUSBDeviceControl() {
    // This object is the sole owner of m_impl; a copy would delete it a second time, hence the
    // noncopyable base.
    delete m_impl;
}

SUSBRes::E SUSBDeviceControl::open() {
    return m_impl ? m_impl->open() : SUSBRes::UNKNOWN;
}

bool SUSBDeviceControl::isOpened() const {
    return m_impl && m_impl->opened;
}

void SUSBDeviceControl::close() {
    if (m_impl) m_impl->close();
}

SUSBRes::E SUSBDeviceControl::reset() {
    return m_impl ? m_impl->reset() : SUSBRes::UNKNOWN;
}

SUSBRes::E SUSBDeviceControl::setActiveConfiguration(uint8_t configuration) {
    return m_impl ? m_impl->setActiveConfiguration(configuration) : SUSBRes::UNKNOWN;
}

SUSBRes::E SUSBDeviceControl::controlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                              uint16_t index, void* data, uint16_t length, uint32_t timeoutMs,
                                              uint16_t& transferred) {
    // On this path transferred keeps the caller's old value, so look at the result first.
    if (!m_impl) return SUSBRes::UNKNOWN;
    return m_impl->controlTransfer(requestType, request, value, index, data, length, timeoutMs, transferred);
}

}  // namespace USBSDK
}  // namespace KestrinFramework
