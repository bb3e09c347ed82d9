#pragma once

#include <cstdint>

#include "Cmn/Base/SCountedInitializer.h"

namespace KestrinFramework {

// The framework start-up as a facility of its own: its start logs the framework banner and starts the
// crypto layer, the socket system, the SNMP layer and USB, each behind its counted initialiser; its
// stop stops them in reverse order. Run through SCountedInitializer<SInit>.
class SInit {
public:
    // False when a facility failed; the ones started before it are stopped again.
    static bool DoInitialize();
    static void DoDeinitialize();
    static uint32_t& DoGetCounter();
};

typedef SCountedInitializer<SInit> SInitInitializer;

}  // namespace KestrinFramework
