#pragma once

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace Common {

// Reads IEEE 1284 device IDs: "KEY:value;KEY:value;..." with comma-separated lists as values.
// Keys, values and list items are trimmed of blanks, tabs and double quotes and compared exactly.
class SDeviceIdParser {
public:
    // The value of the first item whose key is `key`; empty when there is none.
    static TKFString<char> GetValueByKey(const TKFString<char>& deviceId, const char* key);
    static TKFString<char> GetModelName(const TKFString<char>& deviceId);
    static TKFString<char> GetVendorName(const TKFString<char>& deviceId);
    // Whether one item of the comma-separated list is `capability`.
    static bool CheckCapabilityInList(const TKFString<char>& list, const char* capability);
    static bool CheckCapability(const TKFString<char>& deviceId, const char* key, const char* capability);
    static bool IsExtendedDeviceIdSupported(const TKFString<char>& deviceId);
};

}  // namespace Common
}  // namespace KestrinFramework
