/*
 * Runs USB enumeration through SUSBDeviceFinder and lets through the devices whose device ID fits
 * the stored mask. The searches differ in how they deliver: into a vector, through a caller's
 * functor by way of two local adapters, or into a record that also serves as the search pattern.
 * All of them share isWhatDiscoverDeviceId as their test, so a change there affects every search.
 */
#include "Cmn/DiscoverySDK/SUSBDiscovery.h"

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/DiscoverySDK/Inner/DiscoveryLog.h"
#include "Cmn/DiscoverySDK/SDeviceIdParser.h"
#include "Cmn/USBSDK/SUSBDeviceFinder.h"

namespace KestrinFramework {
namespace DiscoverySDK {

namespace {

// The extended device ID is assigned separately from the conversion, so both the list and the
// functor searches deliver it.
Common::USB::SUSBDeviceInfo MakeRecord(const USBSDK::SUSBDeviceInfo& found) {
    Common::USB::SUSBDeviceInfo record(found);
    record.extendedDeviceId = found.extendedDeviceId();
    return record;
}

class SFindDeviceFunctor : public USBSDK::SUSBDeviceFinder::SFunctor, private SNoncopyable {
public:
    SFindDeviceFunctor(const SWhatDiscover& what, ISUSBSearchFunctor& functor)
        : m_what(what), m_functor(functor) {}
    bool operator()(const USBSDK::SUSBDeviceInfo& device) override {
        // The finder's functor answers the opposite way to ISUSBSearchFunctor: true here continues
        // the enumeration, false ends it. A device that fails the mask is therefore skipped with
        // true, and the caller's functor never sees it.
        if (!SUSBDiscovery::isWhatDiscoverDeviceId(m_what, device.deviceId())) return true;
        if (m_functor(MakeRecord(device))) {
            m_found = true;
            return false;
        }
        return true;
    }
    bool found() const { return m_found; }

private:
    SWhatDiscover m_what;
    // Held by reference, so the caller's functor must outlive the adapter; both adapters exist
    // only for the duration of one call.
    ISUSBSearchFunctor& m_functor;
    bool m_found = false;
};

class SForEachDeviceFunctor : public USBSDK::SUSBDeviceFinder::SFunctor, private SNoncopyable {
public:
    SForEachDeviceFunctor(const SWhatDiscover& what, ISUSBForEachFunctor& functor)
        : m_what(what), m_functor(functor) {}
    bool operator()(const USBSDK::SUSBDeviceInfo& device) override {
        if (SUSBDiscovery::isWhatDiscoverDeviceId(m_what, device.deviceId())) m_functor(MakeRecord(device));
        return true;
    }

private:
    SWhatDiscover m_what;
    ISUSBForEachFunctor& m_functor;
};

}  // namespace

bool SUSBDiscovery::isWhatDiscoverDeviceId(const SWhatDiscover& what, const TKFString<char>& deviceId) {
    // One shared bit is enough: DiscoverAll (31) contains bit 1 and accepts every device without
    // parsing its ID, while scanner plus fax (2 + 4 = 6) does not and goes to the parser.
    if (what & DiscoverAnyDevice) return true;
    return SDeviceIdParser::IsWhatDiscover(deviceId, what, false);
}

void SUSBDiscovery::getDevices(std::vector<Common::USB::SUSBDeviceInfo>& devices) {
    devices.clear();
    std::vector<USBSDK::SUSBDeviceInfo> found;
    const USBSDK::SUSBRes::E result = USBSDK::SUSBDeviceFinder::FindAllDevices(found);
    // The list was emptied beforehand, so a failed enumeration looks to the caller like one
    // without devices; only the log tells them apart.
    if (result != USBSDK::SUSBRes::SUCCESS) {
        KF_NETDISCOVERY_LOG(3, "FindAllDevices returned %ts", USBSDK::SUSBRes::ToString(result));
        return;
    }
    for (const USBSDK::SUSBDeviceInfo& device : found)
        if (isWhatDiscoverDeviceId(m_whatDiscover, device.deviceId())) devices.push_back(MakeRecord(device));
}

bool SUSBDiscovery::findDevice(ISUSBSearchFunctor& functor) {
    SFindDeviceFunctor finder(m_whatDiscover, functor);
    USBSDK::SUSBDeviceFinder::FindAllDevices(finder);
    return finder.found();
}

USBSDK::SUSBRes::E SUSBDiscovery::forEachDevice(ISUSBForEachFunctor& functor) {
    SForEachDeviceFunctor visitor(m_whatDiscover, functor);
    return USBSDK::SUSBDeviceFinder::FindAllDevices(visitor);
}

bool SUSBDiscovery::findDevice(Common::USB::SUSBDeviceInfo& device) {
    std::vector<USBSDK::SUSBDeviceInfo> candidates;
    // The record's present values are read as the filter here, before the loop overwrites them.
    USBSDK::SUSBDeviceFinder::FindDevicesWithANDFilter(device.vendorId, device.productId, device.serialNumber,
                                                       device.modelName, device.vendorName,
                                                       device.nativeDevicePath, candidates);
    for (const USBSDK::SUSBDeviceInfo& found : candidates) {
        if (!isWhatDiscoverDeviceId(m_whatDiscover, found.deviceId())) continue;
        const USBSDK::SUSBDeviceDescriptor& descriptor = found.deviceDescriptor();
        device.setVendorId(descriptor.vendorId);
        device.setProductId(descriptor.productId);
        device.setModelName(descriptor.product);
        device.serialNumber = descriptor.serialNumber;
        device.vendorName = descriptor.manufacturer;
        device.deviceId = found.deviceId();
        device.nativeDevicePath = found.nativeDevicePath();
        device.usbDeviceInfo = found;
        device.extendedDeviceId = found.extendedDeviceId();
        return true;
    }
    return false;
}

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
