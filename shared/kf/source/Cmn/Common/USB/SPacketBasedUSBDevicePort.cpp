#include "Cmn/Common/USB/SPacketBasedUSBDevicePort.h"

namespace KestrinFramework {
namespace Common {
namespace USB {

SPacketBasedUSBDevicePort::SPacketBasedUSBDevicePort(const SUSBDeviceInfo& info,
                                                     SUSBDeviceInfo::PortType type,
                                                     const USBSDK::SUSBDeviceInfo& device)
    : m_deviceInfo(info), m_usbDevicePort(info, type, device) {
    setDevicePort(&m_usbDevicePort);
    setReadPacketSize(kPacketSize);
}

SPacketBasedUSBDevicePort::~SPacketBasedUSBDevicePort() {
    SPacketBasedDevicePort::close();
    setDevicePort(nullptr);
}

bool SPacketBasedUSBDevicePort::releasePort() {
    const bool closed = close();
    // The record that destroys the port must not be the port's own member.
    const SUSBDeviceInfo record(m_deviceInfo);
    record.deletePort(this);
    return closed;
}

}  // namespace USB
}  // namespace Common
}  // namespace KestrinFramework
