#pragma once

#include <cstdint>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/Common/SDeviceRes.h"

namespace KestrinFramework {
namespace Common {

// A USB scanner in power-save mode answers control requests with "MPS-MODE" instead of a reply; a
// vendor control request wakes it, and it answers that one with "WAKE-UP!".
class SMpsModeDetector {
public:
    static const unsigned char s_MPS_MODE_SIGN[8];
    static const unsigned char s_MPS_WAKE_SIGN[8];

    SMpsModeDetector(SDevice& device, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index);
    ~SMpsModeDetector();

    static bool IsMpsModeSign(const void* data, unsigned long length);
    static unsigned long MpsModeSignLength();

    // Sends the wake-up request up to three times while it times out, asking the callback after each
    // time-out. The device stays open whatever the result.
    SDeviceRes::E wakeUP(ISCallback& callback);

private:
    SDevice& m_device;
    uint8_t m_requestType;
    uint8_t m_request;
    uint16_t m_value;
    uint16_t m_index;
};

}  // namespace Common
}  // namespace KestrinFramework
