/*
 * Gives access to the shared data of a found device. The getters return references into that data,
 * or to static empty objects when the record has no implementation, so callers need no null check.
 */
#include "Cmn/USBSDK/SUSBDeviceInfo.h"

#include "Cmn/USBSDK/Inner/SUSBDeviceInfoImpl.h"

namespace KestrinFramework {
namespace USBSDK {

namespace {
// Static, because the getters hand out references that must stay valid after the call.
const SUSBDeviceDescriptor& EmptyDescriptor() {
    static const SUSBDeviceDescriptor empty;
    return empty;
}
const TKFString<char>& EmptyText() {
    static const TKFString<char> empty;
    return empty;
}
}  // namespace

SUSBDeviceInfo::SUSBDeviceInfo() : m_impl(new Inner::SUSBDeviceInfoImpl) {}

SUSBDeviceInfo::SUSBDeviceInfo(const SSharedPtr<Inner::SUSBDeviceInfoImpl>& impl) : m_impl(impl) {}

SUSBDeviceInfo::~SUSBDeviceInfo() {}

const SUSBDeviceDescriptor& SUSBDeviceInfo::deviceDescriptor() const {
    return m_impl ? m_impl->descriptor : EmptyDescriptor();
}

const TKFString<char>& SUSBDeviceInfo::deviceId() const {
    return m_impl ? m_impl->deviceId : EmptyText();
}

const TKFString<char>& SUSBDeviceInfo::nativeDevicePath() const {
    return m_impl ? m_impl->nativeDevicePath : EmptyText();
}

const SUSBDeviceInfo::MiscInfoMap& SUSBDeviceInfo::miscInfoMap() const {
    static const MiscInfoMap empty;
    return empty;
}

bool SUSBDeviceInfo::valid() const {
    return m_impl && m_impl->valid;
}

// Asks whether a libusb device is still held; valid() instead tells whether the data were filled
// in.
bool SUSBDeviceInfo::operable() const {
    return m_impl && !m_impl->device.isEmpty();
}

void SUSBDeviceInfo::reset() {
    if (!m_impl) return;
    // The shared object is emptied in place rather than replaced; a new one would leave the other
    // copies with the old data.
    m_impl->device.reset();
    m_impl->descriptor = SUSBDeviceDescriptor();
    m_impl->deviceId.clear();
    m_impl->valid = false;
}

}  // namespace USBSDK
}  // namespace KestrinFramework
