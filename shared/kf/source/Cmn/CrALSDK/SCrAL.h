#pragma once

#include <cstdint>

#include "Cmn/Base/SCountedInitializer.h"

namespace KestrinFramework {
namespace CrALSDK {

// The switch of the crypto layer. This build has no cryptography behind it: IsEnabled() is false and
// every caller skips key exchange, user authentication and block decryption.
class SCrAL {
public:
    static bool IsEnabled();

    // Hooks of SCountedInitializer<SCrAL>; there is nothing to start or stop.
    static bool DoInitialize();
    static void DoDeinitialize();
    static uint32_t& DoGetCounter();
};

typedef SCountedInitializer<SCrAL> SCrALInitializer;

}  // namespace CrALSDK
}  // namespace KestrinFramework
