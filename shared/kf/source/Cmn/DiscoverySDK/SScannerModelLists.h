#pragma once

namespace KestrinFramework {
namespace DiscoverySDK {

// The maker's model series that are scanners even when their device ID does not say so, as the
// devices report them in "MDL". Each list ends with a null row; a series is added as one row.
struct SScannerModelLists {
    static const char* const kCommon[];   // every device
    static const char* const kUsb[];      // devices found over USB
    static const char* const kNetwork[];  // devices found over the network
};

// True when a row equals `model` without regard to case; an empty model matches no row.
bool IsModelInList(const char* model, const char* const* list);

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
