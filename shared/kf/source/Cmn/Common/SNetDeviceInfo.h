#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISDeviceInfo.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

// A device seen on the network, as discovery fills it. It makes no port itself; the TCP record
// derived from it does.
class SNetDeviceInfo : public ISDeviceInfo {
public:
    SNetDeviceInfo();
    SNetDeviceInfo(const SNetDeviceInfo& other);
    SNetDeviceInfo& operator=(const SNetDeviceInfo& other);
    ~SNetDeviceInfo() override;

    ISDevicePort* createPort() const override;
    void deletePort(ISDevicePort* port) const override;
    ISDeviceInfo* clone() const override;

    TKFString<char> ipAddress;        // the address to connect to; IPv6 with its "%" scope
    TKFString<char> secondIpAddress;  // another address the device was seen through
    TKFString<char> localIpAddress;   // the local interface that received its answer
    TKFString<char> spareText;
    uint16_t port;
    TKFString<char> modelName;
    TKFString<char> vendorName;
    TKFString<char> serialNumber;
    TKFString<char> systemDescription;
    TKFString<char> deviceId;
    TKFString<char> location;
    TKFString<char> systemName;
    uint32_t interfaceCount;
    TKFString<char> macAddress;
    TKFString<char> extendedDeviceId;
};

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
