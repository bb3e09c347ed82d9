// The framework start-up over its facilities, apart from the facilities themselves, so that the
// order and the undoing of a failed start can be driven with any set of them.
#pragma once

#include <array>

#include "Cmn/Base/SCountedInitializer.h"

namespace KestrinFramework {
namespace Common {
namespace Inner {

// The counted start and stop of one facility.
struct SFacility {
    bool (*initialize)();
    void (*deinitialize)();
};

template <typename T>
SFacility CountedFacility() {
    return SFacility{&SCountedInitializer<T>::Initialize, &SCountedInitializer<T>::Deinitialize};
}

// In start order: the crypto layer, the socket system, the SNMP layer, USB.
typedef std::array<SFacility, 4> SFrameworkFacilities;

// Logs the banner and starts the facilities in order. When one fails, logs which and stops the
// started ones in reverse order; false then.
bool StartFramework(const SFrameworkFacilities& facilities);
// Stops the facilities in reverse order.
void StopFramework(const SFrameworkFacilities& facilities);

}  // namespace Inner
}  // namespace Common
}  // namespace KestrinFramework
