#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISDeviceInfo.h"

namespace KestrinFramework {
namespace Common {

// A device record that knows the device's vendor and product identifiers and its model name.
class ISIdDeviceInfo : public ISDeviceInfo {
public:
    ISIdDeviceInfo();
    ~ISIdDeviceInfo() override;

    virtual const TKFString<char>& getModelName() const;
    virtual void setModelName(const TKFString<char>& name);
    // A null or empty text gives the empty name.
    virtual void setModelName(const char* name);
    virtual uint16_t getVendorId() const;
    virtual void setVendorId(uint16_t id);
    virtual uint16_t getProductId() const;
    virtual void setProductId(uint16_t id);

    uint16_t vendorId;
    uint16_t productId;
    TKFString<char> modelName;

protected:
    ISIdDeviceInfo(const ISIdDeviceInfo&) = default;
    ISIdDeviceInfo& operator=(const ISIdDeviceInfo&) = default;
};

}  // namespace Common
}  // namespace KestrinFramework
