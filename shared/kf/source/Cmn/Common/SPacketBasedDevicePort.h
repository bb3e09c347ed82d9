#pragma once

#include <cstdint>
#include <vector>

#include "Cmn/Common/ISDevicePort.h"

namespace KestrinFramework {
namespace Common {

// Wraps a port and reads from it only in whole packets of a set size: a read of less than a packet
// transfers a whole one and keeps the rest for the following reads. A size of 0 reads straight.
class SPacketBasedDevicePort : public ISDevicePort {
public:
    SPacketBasedDevicePort();
    ~SPacketBasedDevicePort() override;

    void setDevicePort(ISDevicePort* port);
    void setReadPacketSize(uint32_t size);
    void resetReadBufferInternal();

    SDevicePortRes::E open() override;
    bool isOpened() const override;
    SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    bool resetReadBuffer() override;
    SDevicePortRes::E requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                            uint16_t index, void* data, uint16_t length, uint32_t& done,
                                            uint32_t timeoutMs) override;
    bool close() override;
    // Handed on to the wrapped port, which does the waiting.
    void setInterruptFlag(const std::atomic<bool>* flag) override;
    bool getLocalIpAddress(TKFString<char>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const override;

protected:
    ISDevicePort* devicePort() const { return m_devicePort; }

private:
    uint32_t handOut(void* data, uint32_t size);

    ISDevicePort* m_devicePort;  // not owned
    std::vector<unsigned char> m_readBuffer;
    uint32_t m_readPosition;
    uint32_t m_readPacketSize;
};

}  // namespace Common
}  // namespace KestrinFramework
