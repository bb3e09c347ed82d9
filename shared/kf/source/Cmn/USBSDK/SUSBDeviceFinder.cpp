/*
 * Builds the searches for printer devices out of two parts, a filter that picks devices and a
 * functor that receives them. The convenience overloads make these parts on the stack and end in
 * the overload taking both, which hands them to SLibUSBDevice::FindUSBDevices. The search runs to
 * its end inside the call, so the local filter and functor live long enough.
 */
#include "Cmn/USBSDK/SUSBDeviceFinder.h"

#include <cstring>

#include "Cmn/Base/SNoncopyable.h"
#include "Linux/USBSDK/Inner/SLibUSB10Device.h"

namespace KestrinFramework {
namespace USBSDK {

// The base checks accept everything, so a derived filter overrides only the ones it cares about.
bool SUSBDeviceFinder::SFilter::checkVidAndPid(uint16_t, uint16_t) {
    return true;
}
bool SUSBDeviceFinder::SFilter::checkSerialNumber(const TKFString<char>&) {
    return true;
}
bool SUSBDeviceFinder::SFilter::checkModelName(const TKFString<char>&) {
    return true;
}
bool SUSBDeviceFinder::SFilter::checkVendorName(const TKFString<char>&) {
    return true;
}
bool SUSBDeviceFinder::SFilter::checkNativeDevicePath(const TKFString<char>&) {
    return true;
}

namespace {

// Each check tests one criterion alone; the AND comes from the search, which drops a device at the
// first check that answers false.
class SANDFilter : public SUSBDeviceFinder::SFilter, private SNoncopyable {
public:
    SANDFilter(uint16_t vendorId, uint16_t productId, const TKFString<char>& serialNumber,
               const TKFString<char>& modelName, const TKFString<char>& vendorName,
               const TKFString<char>& nativeDevicePath)
        : m_vendorId(vendorId),
          m_productId(productId),
          m_serialNumber(serialNumber),
          m_modelName(modelName),
          m_vendorName(vendorName),
          m_nativeDevicePath(nativeDevicePath) {}

    bool checkVidAndPid(uint16_t vendorId, uint16_t productId) override {
        // With vendor 0x1234 and product 0, every product of vendor 0x1234 passes. Zero therefore
        // cannot itself be searched for.
        return (m_vendorId == 0 || m_vendorId == vendorId) && (m_productId == 0 || m_productId == productId);
    }
    bool checkSerialNumber(const TKFString<char>& serialNumber) override {
        return Matches(m_serialNumber, serialNumber);
    }
    bool checkModelName(const TKFString<char>& product) override { return Matches(m_modelName, product); }
    bool checkVendorName(const TKFString<char>& manufacturer) override {
        return Matches(m_vendorName, manufacturer);
    }
    bool checkNativeDevicePath(const TKFString<char>& path) override {
        return Matches(m_nativeDevicePath, path);
    }

private:
    static bool Matches(const TKFString<char>& wanted, const TKFString<char>& actual) {
        // The order matters: an unset criterion passes even a device that reports no text, while a
        // set one refuses such a device. Otherwise the whole text must be equal, so "LP" does not
        // match "LP 200".
        if (wanted.isEmpty()) return true;
        if (actual.isEmpty()) return false;
        return std::strcmp(wanted.c_str(), actual.c_str()) == 0;
    }

    uint16_t m_vendorId;
    uint16_t m_productId;
    TKFString<char> m_serialNumber;
    TKFString<char> m_modelName;
    TKFString<char> m_vendorName;
    TKFString<char> m_nativeDevicePath;
};

class SAllFunctor : public SUSBDeviceFinder::SFunctor, private SNoncopyable {
public:
    // Keeps a pointer to the caller's vector, which must outlive the functor.
    explicit SAllFunctor(std::vector<SUSBDeviceInfo>& out) : m_out(&out) {}
    bool operator()(const SUSBDeviceInfo& info) override {
        m_out->push_back(info);
        // True asks for the next device, so the list gets all that pass.
        return true;
    }

private:
    std::vector<SUSBDeviceInfo>* m_out;
};

}  // namespace

SUSBRes::E SUSBDeviceFinder::FindAllDevices(SFilter& filter, SFunctor& functor) {
    return Inner::SLibUSBDevice::FindUSBDevices(functor, filter);
}

SUSBRes::E SUSBDeviceFinder::FindAllDevices(SFunctor& functor) {
    SFilter filter;
    return FindAllDevices(filter, functor);
}

SUSBRes::E SUSBDeviceFinder::FindAllDevices(std::vector<SUSBDeviceInfo>& out) {
    // Cleared first, so no record of an earlier search remains. The search returns errors only
    // before its first report, so after a failure the list is empty.
    out.clear();
    SFilter filter;
    SAllFunctor functor(out);
    return FindAllDevices(filter, functor);
}

SUSBRes::E SUSBDeviceFinder::FindDevicesWithANDFilter(uint16_t vendorId, uint16_t productId,
                                                      const TKFString<char>& serialNumber,
                                                      const TKFString<char>& modelName,
                                                      const TKFString<char>& vendorName,
                                                      const TKFString<char>& nativeDevicePath,
                                                      SFunctor& functor) {
    SANDFilter filter(vendorId, productId, serialNumber, modelName, vendorName, nativeDevicePath);
    return FindAllDevices(filter, functor);
}

SUSBRes::E SUSBDeviceFinder::FindDevicesWithANDFilter(uint16_t vendorId, uint16_t productId,
                                                      const TKFString<char>& serialNumber,
                                                      const TKFString<char>& modelName,
                                                      const TKFString<char>& vendorName,
                                                      const TKFString<char>& nativeDevicePath,
                                                      std::vector<SUSBDeviceInfo>& out) {
    out.clear();
    // Collecting goes through the functor overload, so both variants filter in the same way.
    SAllFunctor functor(out);
    return FindDevicesWithANDFilter(vendorId, productId, serialNumber, modelName, vendorName,
                                    nativeDevicePath, functor);
}

SUSBRes::E SUSBDeviceFinder::IsUnknownDevicesPresent(uint32_t& count) {
    // Set even though the query is not supported, so the caller never reads an uninitialized
    // count.
    count = 0;
    return SUSBRes::NOT_SUPPORTED;
}

}  // namespace USBSDK
}  // namespace KestrinFramework
