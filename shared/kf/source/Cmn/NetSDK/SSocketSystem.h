#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace NetSDK {

// Process-wide start of the socket layer, driven by SCountedInitializer<SSocketSystem>: from then on
// SIGPIPE is ignored, so a write to a closed connection fails with EPIPE instead of ending the process.
class SSocketSystem {
public:
    static bool DoInitialize();
    // The signal action stays.
    static void DoDeinitialize();
    static uint32_t& DoGetCounter();
};

}  // namespace NetSDK
}  // namespace KestrinFramework
