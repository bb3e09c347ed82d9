#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace KestrinFramework {

// Every framework string buffer comes from here (the array form of the global operator new).
class KFBasicAllocator {
public:
    // Never returns null: exhaustion throws std::bad_alloc.
    static void* AllocBuffer(size_t bytes);
    // A null pointer is ignored.
    static void DeallocBuffer(void* buffer);
};

// The string's allocator parameter: buffers counted in characters.
template <typename CharT>
struct TKFCharAllocator {
    static CharT* Allocate(size_t count) {
        // A count whose byte size wraps would give a buffer smaller than asked.
        if (count > SIZE_MAX / sizeof(CharT)) throw std::bad_alloc();
        return static_cast<CharT*>(KFBasicAllocator::AllocBuffer(count * sizeof(CharT)));
    }
    static void Deallocate(CharT* buffer) { KFBasicAllocator::DeallocBuffer(buffer); }
};

}  // namespace KestrinFramework
