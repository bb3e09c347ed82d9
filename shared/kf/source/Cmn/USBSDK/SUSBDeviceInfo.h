#pragma once

#include <map>

#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/USBSDK/SUSBDeviceDescriptor.h"

namespace KestrinFramework {
namespace USBSDK {

namespace Inner {
struct SUSBDeviceInfoImpl;
}

// Nothing fills one yet; the map of a record is always empty.
struct SUSBMiscInfoValue {
    TKFString<char> value;
};

// A found USB device. Copies share the device data, so reset() on one is seen by all; the extended
// device ID belongs to each copy.
class SUSBDeviceInfo {
public:
    typedef std::map<TKFString<char>, SUSBMiscInfoValue> MiscInfoMap;

    SUSBDeviceInfo();
    explicit SUSBDeviceInfo(const SSharedPtr<Inner::SUSBDeviceInfoImpl>& impl);
    SUSBDeviceInfo(const SUSBDeviceInfo& other) = default;
    SUSBDeviceInfo& operator=(const SUSBDeviceInfo& other) = default;
    ~SUSBDeviceInfo();

    const SUSBDeviceDescriptor& deviceDescriptor() const;
    const TKFString<char>& deviceId() const;
    const TKFString<char>& nativeDevicePath() const;
    const TKFString<char>& extendedDeviceId() const { return m_extDeviceId; }
    void setExtendedDeviceId(const TKFString<char>& id) { m_extDeviceId = id; }
    const MiscInfoMap& miscInfoMap() const;
    bool valid() const;
    bool operable() const;
    // Drops the libusb reference and the device data for every copy; the path stays.
    void reset();

    const SSharedPtr<Inner::SUSBDeviceInfoImpl>& impl() const { return m_impl; }

private:
    SSharedPtr<Inner::SUSBDeviceInfoImpl> m_impl;
    TKFString<char> m_extDeviceId;
};

}  // namespace USBSDK
}  // namespace KestrinFramework
