#pragma once

#include <atomic>
#include <cstdint>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISDeviceCallback.h"
#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/Common/ISDeviceReadProgress.h"
#include "Cmn/Common/SConstByteRange.h"
#include "Cmn/Common/SDeviceRes.h"
#include "Cmn/Common/SStaticBuffer.h"

namespace KestrinFramework {
namespace Common {

namespace Inner {
class SDeviceImpl;
}

// An open device: moves bytes through the port its record made, in portions, with per-call and
// whole-operation time-outs, retries of port time-outs and an optional progress callback. A port that
// reports the link lost leaves the device "open" but failing every transfer until close.
// Calls on one device must not overlap.
class SDevice : public SNoncopyable {
public:
    SDevice();
    ~SDevice();

    // Nothing when already open (also after a lost link); else makes and opens the record's port and
    // takes over the record's link settings.
    SDeviceRes::E open(const ISDeviceInfo& info);
    // Closes and releases the port; the settings go back to their defaults.
    bool close();
    bool isOpened() const;

    // `retry` lets port time-outs be retried (the error retry count applies).
    SDeviceRes::E writeGather(const SConstByteRange* ranges, uint32_t count, uint32_t& done, bool retry);
    // Exactly `size` bytes.
    SDeviceRes::E read(void* data, uint32_t size, uint32_t& done, bool retry);
    // Ends after the first successful port read, whatever its count.
    SDeviceRes::E readOnce(void* data, uint32_t size, uint32_t& done, bool retry);
    // Writes the ranges, pauses, then reads exactly readSize bytes; done counts the bytes read.
    SDeviceRes::E executeGather(const SConstByteRange* ranges, void* readData, uint32_t count,
                                uint32_t readSize, uint32_t& done, bool retry);
    // The same, telling `progress` (not owned; null for none) of the read's bytes as they arrive.
    SDeviceRes::E executeGather(const SConstByteRange* ranges, void* readData, uint32_t count,
                                uint32_t readSize, uint32_t& done, bool retry,
                                ISDeviceReadProgress* progress);
    SDeviceRes::E requestOnEndPointZero(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                        void* data, uint16_t length, uint32_t& done, uint32_t timeoutMs,
                                        bool retry);
    bool resetReadBuffer();

    bool getLocalIpAddress(TKFString<char>& address) const;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const;

    // Not owned; null for none. Returns the previous one.
    ISDeviceCallback* setCallback(ISDeviceCallback* callback);
    ISDeviceCallback* getCallback() const;
    // Not owned; null for none. While it is set, a port wait that can look at it (TCP) ends early
    // as a time-out, which the callback above then turns into CANCEL. Kept across open and close.
    void setInterruptFlag(const std::atomic<bool>* flag);

    // Setters act on the open device only: open and close replace all of them. Each logs the change
    // and returns true; getters always return true.
    bool setWriteCommandTimeout(uint32_t ms);
    bool getWriteCommandTimeout(uint32_t& ms) const;
    bool setReadCommandTimeout(uint32_t ms);
    bool getReadCommandTimeout(uint32_t& ms) const;
    bool setBetweenWriteAndReadPause(uint32_t ms);
    bool setBetweenWriteAndReadTimeout(uint32_t ms);
    bool getBetweenWriteAndReadPause(uint32_t& ms) const;
    bool getBetweenWriteAndReadTimeout(uint32_t& ms) const;
    bool setWholeTimeout(uint32_t ms);
    bool getWholeTimeout(uint32_t& ms) const;
    bool setErrorRetryPause(uint32_t ms);
    bool setErrorRetryTimeout(uint32_t ms);
    bool getErrorRetryTimeout(uint32_t& ms) const;
    bool setErrorRetryCount(uint32_t count);
    bool getErrorRetryCount(uint32_t& count) const;
    bool setDataPortionSize(uint32_t bytes);
    bool getDataPortionSize(uint32_t& bytes) const;

private:
    Inner::SDeviceImpl* m_impl;
};

}  // namespace Common
}  // namespace KestrinFramework
