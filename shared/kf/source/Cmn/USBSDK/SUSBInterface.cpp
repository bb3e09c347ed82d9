/*
 * Passes the bulk transfers of a printer interface on to an SUSBInterfaceImpl built on the
 * device's shared implementation. Choosing an interface number, endpoint or alternate setting by
 * hand is answered with NOT_SUPPORTED.
 */
#include "Cmn/USBSDK/SUSBInterface.h"

#include "Cmn/USBSDK/SUSBDevice.h"
#include "Linux/USBSDK/Inner/SUSBInterfaceImpl.h"

namespace KestrinFramework {
namespace USBSDK {

SUSBInterface::SUSBInterface(const SUSBDevice& device)
    : m_impl(new Inner::SUSBInterfaceImpl(device.impl())) {}

SUSBInterface::~SUSBInterface() {
    // Sole owner, as the class cannot be copied.
    delete m_impl;
}

SUSBRes::E SUSBInterface::open() {
    return m_impl ? m_impl->open() : SUSBRes::UNKNOWN;
}

SUSBRes::E SUSBInterface::open(uint8_t) {
    return SUSBRes::NOT_SUPPORTED;
}

bool SUSBInterface::isOpened() const {
    return m_impl && m_impl->opened;
}

void SUSBInterface::close() {
    if (m_impl) m_impl->close();
}

SUSBRes::E SUSBInterface::bulkRead(void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred) {
    // Without an implementation transferred is not written.
    return m_impl ? m_impl->bulkRead(data, length, timeoutMs, transferred) : SUSBRes::UNKNOWN;
}

SUSBRes::E SUSBInterface::bulkWrite(const void* data, uint32_t length, uint32_t timeoutMs,
                                    uint32_t& transferred) {
    return m_impl ? m_impl->bulkWrite(data, length, timeoutMs, transferred) : SUSBRes::UNKNOWN;
}

SUSBRes::E SUSBInterface::bulkTransfer(uint8_t, void*, uint32_t, uint32_t, uint32_t&) {
    return SUSBRes::NOT_SUPPORTED;
}

void SUSBInterface::setInterruptFlag(const std::atomic<bool>* flag) {
    // Only the pointer is stored, so a later change of the flag is seen without another call here.
    if (m_impl) m_impl->interrupt = flag;
}

SUSBRes::E SUSBInterface::setAltSetting(uint8_t) {
    return SUSBRes::NOT_SUPPORTED;
}

}  // namespace USBSDK
}  // namespace KestrinFramework
