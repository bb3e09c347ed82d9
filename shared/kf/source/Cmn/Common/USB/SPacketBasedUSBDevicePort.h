#pragma once

#include "Cmn/Common/SPacketBasedDevicePort.h"
#include "Cmn/Common/USB/SUSBDevicePort.h"

namespace KestrinFramework {
namespace Common {
namespace USB {

// The port a USB record makes: its own USB port read in packets of 1024 bytes.
class SPacketBasedUSBDevicePort : public SPacketBasedDevicePort {
public:
    static const uint32_t kPacketSize = 1024;

    SPacketBasedUSBDevicePort(const SUSBDeviceInfo& info, SUSBDeviceInfo::PortType type,
                              const USBSDK::SUSBDeviceInfo& device);
    ~SPacketBasedUSBDevicePort() override;

    bool releasePort() override;

private:
    SUSBDeviceInfo m_deviceInfo;
    SUSBDevicePort m_usbDevicePort;
};

}  // namespace USB
}  // namespace Common
}  // namespace KestrinFramework
