#pragma once

#include <cstdint>

namespace KestrinFramework {

// One piece of a gathered write: the pieces go out in array order as one byte stream.
struct SConstByteRange {
    const void* data;
    uint32_t size;
};

}  // namespace KestrinFramework
