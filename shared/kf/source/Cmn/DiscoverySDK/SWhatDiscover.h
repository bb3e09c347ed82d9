#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace DiscoverySDK {

// Which devices a search wants: a mask of the bits below.
typedef uint32_t SWhatDiscover;

enum : uint32_t {
    DiscoverAnyDevice = 1,  // any kind of device
    DiscoverScanner = 2,    // the device ID names a scanner
    DiscoverFax = 4,        // the "MODE" list holds "FAX"
    DiscoverFax2 = 8,       // ... "FAX2"
    DiscoverFax3 = 16,      // ... "FAX3"; all three fax bits together mean any of them
    DiscoverAll = 31,
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
