#pragma once

#include <vector>

#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "Cmn/DiscoverySDK/SWhatDiscover.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace DiscoverySDK {

// Decides about each conforming USB device of a search; true accepts it and ends the search.
class ISUSBSearchFunctor {
public:
    virtual ~ISUSBSearchFunctor() {}
    virtual bool operator()(const Common::USB::SUSBDeviceInfo& device) = 0;
};

// Visits each conforming USB device.
class ISUSBForEachFunctor {
public:
    virtual ~ISUSBForEachFunctor() {}
    virtual void operator()(const Common::USB::SUSBDeviceInfo& device) = 0;
};

// Lists and finds the printer-class USB devices whose device ID passes the what-to-discover test.
class SUSBDiscovery {
public:
    explicit SUSBDiscovery(const SWhatDiscover& what) : m_whatDiscover(what) {}

    // Empties `devices`, then appends every conforming device in the finder's order.
    void getDevices(std::vector<Common::USB::SUSBDeviceInfo>& devices);
    bool findDevice(ISUSBSearchFunctor& functor);
    USBSDK::SUSBRes::E forEachDevice(ISUSBForEachFunctor& functor);
    // The record's identifiers and texts select the device (0 or empty: any); the first conforming
    // one fills the record. False leaves the record as it was.
    bool findDevice(Common::USB::SUSBDeviceInfo& device);

    static bool isWhatDiscoverDeviceId(const SWhatDiscover& what, const TKFString<char>& deviceId);

private:
    SWhatDiscover m_whatDiscover;
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
