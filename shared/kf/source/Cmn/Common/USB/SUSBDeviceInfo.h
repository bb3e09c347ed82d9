#pragma once

#include <cstdint>

#include "Cmn/Common/ISIdDeviceInfo.h"
#include "Cmn/USBSDK/SUSBDeviceInfo.h"

namespace KestrinFramework {
namespace Common {
namespace USB {

// The record of a USB device: its identity, the channels to open and, when known, the finder's
// record of the very device. Its port is a packet-based USB port.
class SUSBDeviceInfo : public ISIdDeviceInfo {
public:
    enum PortType : uint32_t {
        OnlyPipes = 0,    // the bulk pipes of the printer interface
        OnlyEPZ = 1,      // control endpoint zero only
        PipesAndEPZ = 2,  // both
    };
    // "UNKNOWN!" for any other value.
    static const char* ToString(PortType type);

    SUSBDeviceInfo();
    explicit SUSBDeviceInfo(const USBSDK::SUSBDeviceInfo& found);
    SUSBDeviceInfo(const SUSBDeviceInfo& other) = default;
    SUSBDeviceInfo& operator=(const SUSBDeviceInfo& other) = default;
    ~SUSBDeviceInfo() override;

    ISDevicePort* createPort() const override;
    void deletePort(ISDevicePort* port) const override;
    ISDeviceInfo* clone() const override;

    // These first drop the finder's record: the record then names a device by its fields only.
    void setModelName(const TKFString<char>& name) override;
    void setModelName(const char* name) override;
    void setVendorId(uint16_t id) override;
    void setProductId(uint16_t id) override;

    TKFString<char> nativeDevicePath;
    TKFString<char> serialNumber;
    TKFString<char> vendorName;
    PortType portType;
    uint32_t portParameter;  // copied with the record; nothing reads it
    TKFString<char> deviceId;
    USBSDK::SUSBDeviceInfo usbDeviceInfo;
    TKFString<char> extendedDeviceId;
};

}  // namespace USB
}  // namespace Common
}  // namespace KestrinFramework
