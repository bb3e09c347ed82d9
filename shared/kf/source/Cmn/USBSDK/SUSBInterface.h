#pragma once

#include <atomic>
#include <cstdint>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {

class SUSBDevice;
namespace Inner {
class SUSBInterfaceImpl;
}

// The bulk pipes of the printer interface of an open device: through its usblp node when one opens,
// through libusb otherwise. One open interface per device.
class SUSBInterface : public SNoncopyable {
public:
    explicit SUSBInterface(const SUSBDevice& device);
    ~SUSBInterface();

    SUSBRes::E open();
    SUSBRes::E open(uint8_t interfaceNumber);
    bool isOpened() const;
    void close();
    SUSBRes::E bulkRead(void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred);
    SUSBRes::E bulkWrite(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred);
    SUSBRes::E bulkTransfer(uint8_t endpoint, void* data, uint32_t length, uint32_t timeoutMs,
                            uint32_t& transferred);
    SUSBRes::E setAltSetting(uint8_t altSetting);
    // While *flag is set, a bulk transfer that has waited a while ends as a time-out (soon, not at
    // its own time-out); null, the default, waits it out. The flag must outlive the interface.
    void setInterruptFlag(const std::atomic<bool>* flag);

private:
    Inner::SUSBInterfaceImpl* m_impl;
};

}  // namespace USBSDK
}  // namespace KestrinFramework
