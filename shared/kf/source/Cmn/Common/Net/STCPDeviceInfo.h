#pragma once

#include "Cmn/Common/SNetDeviceInfo.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

// A network device reached over a TCP connection to its address text and port.
class STCPDeviceInfo : public SNetDeviceInfo {
public:
    STCPDeviceInfo() {}
    STCPDeviceInfo(const STCPDeviceInfo& other) : SNetDeviceInfo(other) {}
    STCPDeviceInfo& operator=(const STCPDeviceInfo& other) {
        SNetDeviceInfo::operator=(other);
        return *this;
    }
    ~STCPDeviceInfo() override {}

    // A TCP port over a copy of this record.
    ISDevicePort* createPort() const override;
    void deletePort(ISDevicePort* port) const override;
    ISDeviceInfo* clone() const override;
};

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
