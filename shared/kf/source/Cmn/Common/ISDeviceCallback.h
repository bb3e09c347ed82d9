#pragma once

#include <cstdint>
#include <typeinfo>

#include "Cmn/Common/SDevicePortRes.h"

namespace KestrinFramework {
namespace Common {

// Progress of an SDevice transfer, asked before every port call and once at the end; false cancels.
class ISDeviceCallback {
public:
    virtual ~ISDeviceCallback() {}
    virtual bool operator()(SDevicePortRes::E lastResult, uint32_t done, uint32_t total, uint32_t elapsedMs,
                            uint32_t wholeTimeoutMs) = 0;
};

// Always goes on; SDevice skips it rather than calling it.
class SEmptyDeviceCallback : public ISDeviceCallback {
public:
    bool operator()(SDevicePortRes::E, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }

    // True when the callback is exactly an SEmptyDeviceCallback, so asking it would change nothing.
    static bool IsEmpty(const ISDeviceCallback& callback) {
        return typeid(callback) == typeid(SEmptyDeviceCallback);
    }
};

}  // namespace Common
}  // namespace KestrinFramework
