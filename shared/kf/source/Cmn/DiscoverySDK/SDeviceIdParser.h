#pragma once

#include "Cmn/Base/TKFString.h"
#include "Cmn/DiscoverySDK/SWhatDiscover.h"

namespace KestrinFramework {
namespace DiscoverySDK {

// Decides from an IEEE 1284 device ID whether a device is of the kind a search asks for. The
// parsing itself is Common::SDeviceIdParser's, so both read device IDs alike.
class SDeviceIdParser {
public:
    // The "MODE" list holds `mode` (items compared with case).
    static bool CheckMode(const TKFString<char>& deviceId, const char* mode);
    static bool IsFax1(const TKFString<char>& deviceId);
    static bool IsFax2(const TKFString<char>& deviceId);
    static bool IsFax3(const TKFString<char>& deviceId);
    // Any of the three fax kinds.
    static bool IsFax(const TKFString<char>& deviceId);
    // By the "SCN" mode, else by the model name: the common list, then the network or USB list.
    static bool IsScanner(const TKFString<char>& deviceId, bool network);
    static bool IsWhatDiscover(const TKFString<char>& deviceId, SWhatDiscover what, bool network);
    static TKFString<char> GetModelName(const TKFString<char>& deviceId);
    static TKFString<char> GetVendorName(const TKFString<char>& deviceId);
    static TKFString<char> GetValueFromString(const TKFString<char>& deviceId, const char* key);
    static bool CheckCapabilityInList(const TKFString<char>& list, const char* capability);
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
