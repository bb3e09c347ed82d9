#pragma once

#include <memory>

#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "Cmn/USBSDK/SUSBDevice.h"
#include "Cmn/USBSDK/SUSBDeviceControl.h"
#include "Cmn/USBSDK/SUSBInterface.h"

namespace KestrinFramework {
namespace Common {
namespace USB {

// The port of one USB device: finds the device its record names (or takes the finder's record of
// it), opens the channels of the port type and carries bulk and endpoint-zero transfers.
class SUSBDevicePort : public ISDevicePort {
public:
    SUSBDevicePort(const SUSBDeviceInfo& info, SUSBDeviceInfo::PortType type,
                   const USBSDK::SUSBDeviceInfo& device);
    ~SUSBDevicePort() override;

    bool releasePort() override;
    SDevicePortRes::E open() override;
    bool isOpened() const override { return m_device != nullptr; }
    SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    bool resetReadBuffer() override { return true; }
    SDevicePortRes::E requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                            uint16_t index, void* data, uint16_t length, uint32_t& done,
                                            uint32_t timeoutMs) override;
    bool close() override;
    void setInterruptFlag(const std::atomic<bool>* flag) override;
    bool getLocalIpAddress(TKFString<char>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const override;

    // USB results while opening, and during transfers (where a lost device or pipe is CORRUPTED).
    static SDevicePortRes::E TranslateError(USBSDK::SUSBRes::E result);
    static SDevicePortRes::E TranslateIOError(USBSDK::SUSBRes::E result);

private:
    SDevicePortRes::E openChannels();
    void destroyObjects();

    SUSBDeviceInfo m_deviceInfo;
    SUSBDeviceInfo::PortType m_portType;
    USBSDK::SUSBDeviceInfo m_requestedDevice;
    USBSDK::SUSBDeviceInfo m_openedDevice;
    std::unique_ptr<USBSDK::SUSBDevice> m_device;
    std::unique_ptr<USBSDK::SUSBDeviceControl> m_control;
    std::unique_ptr<USBSDK::SUSBInterface> m_interface;
    const std::atomic<bool>* m_interrupt = nullptr;
};

}  // namespace USB
}  // namespace Common
}  // namespace KestrinFramework
