#pragma once

#include <cstdint>
#include <vector>

#include "Cmn/USBSDK/SUSBDeviceInfo.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {

// Lists the attached USB devices that have a printer-class interface.
class SUSBDeviceFinder {
public:
    // Decides which devices are reported; every check of this class accepts.
    class SFilter {
    public:
        virtual ~SFilter() {}
        virtual bool checkVidAndPid(uint16_t vendorId, uint16_t productId);
        virtual bool checkSerialNumber(const TKFString<char>& serialNumber);
        virtual bool checkModelName(const TKFString<char>& product);
        virtual bool checkVendorName(const TKFString<char>& manufacturer);
        virtual bool checkNativeDevicePath(const TKFString<char>& path);
    };

    // Called once per reported device, in libusb's list order; false ends the enumeration.
    class SFunctor {
    public:
        virtual ~SFunctor() {}
        virtual bool operator()(const SUSBDeviceInfo& info) = 0;
    };

    static SUSBRes::E FindAllDevices(SFilter& filter, SFunctor& functor);
    static SUSBRes::E FindAllDevices(SFunctor& functor);
    static SUSBRes::E FindAllDevices(std::vector<SUSBDeviceInfo>& out);
    // A criterion of 0 or an empty text matches every device; the texts compare case-sensitively.
    static SUSBRes::E FindDevicesWithANDFilter(uint16_t vendorId, uint16_t productId,
                                               const TKFString<char>& serialNumber,
                                               const TKFString<char>& modelName,
                                               const TKFString<char>& vendorName,
                                               const TKFString<char>& nativeDevicePath, SFunctor& functor);
    static SUSBRes::E FindDevicesWithANDFilter(uint16_t vendorId, uint16_t productId,
                                               const TKFString<char>& serialNumber,
                                               const TKFString<char>& modelName,
                                               const TKFString<char>& vendorName,
                                               const TKFString<char>& nativeDevicePath,
                                               std::vector<SUSBDeviceInfo>& out);
    static SUSBRes::E IsUnknownDevicesPresent(uint32_t& count);
};

}  // namespace USBSDK
}  // namespace KestrinFramework
