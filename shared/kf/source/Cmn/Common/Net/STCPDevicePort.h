#pragma once

#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/NetSDK/SStreamSocket.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

// The port of a device over TCP: open resolves the record's address and connects within its connect
// time-out; every write and read is one send or one receive. There is no control endpoint.
class STCPDevicePort : public ISDevicePort {
public:
    explicit STCPDevicePort(const STCPDeviceInfo& info);
    ~STCPDevicePort() override;

    // Closes, then has its own record copy destroy the port.
    bool releasePort() override;
    SDevicePortRes::E open() override;
    bool isOpened() const override;
    SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    bool resetReadBuffer() override { return true; }
    SDevicePortRes::E requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                            uint16_t index, void* data, uint16_t length, uint32_t& done,
                                            uint32_t timeoutMs) override;
    bool close() override;
    void setInterruptFlag(const std::atomic<bool>* flag) override { socket.setInterruptFlag(flag); }
    // The local end's address text, with its zone.
    bool getLocalIpAddress(TKFString<char>& address) const override;
    // The local end's address bytes when it is IPv4 (the first) or IPv6 (the second).
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const override;

private:
    template <size_t N>
    bool copyLocalAddress(NetSDK::SNet::Family family, SStaticBuffer<unsigned char, N, 0>& address) const;

    STCPDeviceInfo deviceInfo;
    NetSDK::SStreamSocket socket;
};

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
