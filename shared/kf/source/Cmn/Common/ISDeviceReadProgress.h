#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace Common {

// Told how much of a read has arrived, after every port call that moved bytes, so that a caller can
// work on the front of its buffer while the rest is still on the way. Runs in the reading thread.
class ISDeviceReadProgress {
public:
    virtual ~ISDeviceReadProgress() {}
    // `received` counts the bytes of the read now in the buffer, from its start.
    virtual void arrived(uint32_t received) = 0;
};

}  // namespace Common
}  // namespace KestrinFramework
