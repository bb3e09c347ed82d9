#pragma once

#include <atomic>
#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/SDevicePortRes.h"
#include "Cmn/Common/SStaticBuffer.h"

namespace KestrinFramework {
namespace Common {

// One link to a device (TCP connection, USB pipes). Made by a device record, which also destroys it.
class ISDevicePort {
public:
    virtual ~ISDevicePort() {}

    // Closes the port and hands it back to its record, which destroys it; the result is the close's.
    virtual bool releasePort() = 0;
    virtual SDevicePortRes::E open() = 0;
    virtual bool isOpened() const = 0;
    // One transfer of at most size bytes; done never exceeds size.
    virtual SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) = 0;
    // One transfer of at most size bytes; SUCCESS with done 0 means the peer has no more data.
    virtual SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) = 0;
    // Drops input the port holds back.
    virtual bool resetReadBuffer() = 0;
    // One USB control transfer; done counts the bytes of the data stage.
    virtual SDevicePortRes::E requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                                    uint16_t index, void* data, uint16_t length,
                                                    uint32_t& done, uint32_t timeoutMs) = 0;
    // Not owned; null for none. A port whose waits can look at it ends them early once it is set
    // (as a time-out); the others keep their time-outs.
    virtual void setInterruptFlag(const std::atomic<bool>* flag) { (void)flag; }
    // Closing a closed port is a success.
    virtual bool close() = 0;
    virtual bool getLocalIpAddress(TKFString<char>& address) const = 0;
    virtual bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const = 0;
    virtual bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const = 0;
};

}  // namespace Common
}  // namespace KestrinFramework
