#pragma once

#include <cstdint>

namespace KestrinFramework {

// Process-wide start and stop of one facility T, however many callers ask. T offers the static hooks
// DoInitialize() -> bool, DoDeinitialize() and DoGetCounter() -> uint32_t& (0 at load). The counter
// is a plain number: start-up and shut-down run in the thread that initialises the library.
template <typename T>
class SCountedInitializer {
public:
    virtual ~SCountedInitializer() {}

    // Starts T on the first call; true when T is up. A failed start leaves the counter as it was.
    static bool Initialize() {
        uint32_t& counter = T::DoGetCounter();
        ++counter;
        if (counter >= 2) return true;
        if (T::DoInitialize()) return true;
        --counter;
        return false;
    }

    // Stops T on the call that balances the first Initialize; an unmatched call does nothing.
    static void Deinitialize() {
        uint32_t& counter = T::DoGetCounter();
        if (counter == 1) T::DoDeinitialize();
        if (counter != 0) --counter;
    }
};

}  // namespace KestrinFramework
