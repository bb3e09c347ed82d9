/*
 * Looks up values in a device id text of key:value items separated by ';', and tests for names in
 * a comma-separated value. Both searches bind a match function and hand it to
 * StringListEnumerator. With "MFG:Foo;MDL:X1;CMD:A,EXT", GetModelName gives "X1", and
 * IsExtendedDeviceIdSupported takes "A,EXT" from CMD and finds EXT in it.
 */
#include "Cmn/Common/SDeviceIdParser.h"

#include <cstring>

#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/SFunction.h"

namespace KestrinFramework {
namespace Common {

namespace {

typedef TKFString<char> Text;

// Stops the enumeration at the first item whose key is `key`, keeping its value.
bool MatchKeyValueItem(const Text* key, Text& value, const Text& item) {
    // Only the first ':' after position 0 splits the item, so "K:a:b" gives key "K" with value
    // "a:b", and ":K:a" gives key ":K". An empty item skips strchr, which would otherwise start
    // past the terminator.
    const char* text = item.c_str();
    // A ':' in the first position belongs to the key.
    const char* colon = text[0] != '\0' ? std::strchr(text + 1, ':') : nullptr;
    const Text itemKey = colon != nullptr
                             ? KFStringConversion::RefineString(text, static_cast<size_t>(colon - text))
                             : KFStringConversion::RefineString(item);
    if (itemKey.isEmpty() || itemKey != *key) return false;
    if (colon != nullptr)
        value = KFStringConversion::RefineString(colon + 1);
    else
        value.clear();
    return true;
}

bool MatchCapabilityItem(const Text* capability, const Text& item) {
    const Text itemText = KFStringConversion::RefineString(item);
    // Whole items are compared, so an item "EXT2" does not match "EXT".
    return !itemText.isEmpty() && itemText == *capability;
}

}  // namespace

TKFString<char> SDeviceIdParser::GetValueByKey(const TKFString<char>& deviceId, const char* key) {
    const Text trimmedKey = KFStringConversion::RefineString(key);
    Text value;
    // An empty key gives an empty value, as does a key that is absent or has no value; callers
    // cannot tell these cases apart.
    if (trimmedKey.isEmpty()) return value;
    // The reference wrapper ties the match function to the local value, which is how the found
    // text gets back here.
    KFStringConversion::StringListEnumerator(
        deviceId, ';',
        SFunction<bool(const Text&)>(
            SBind(&MatchKeyValueItem, &trimmedKey, SInvokerRefWrapper<Text>(value))));
    return value;
}

TKFString<char> SDeviceIdParser::GetModelName(const TKFString<char>& deviceId) {
    return GetValueByKey(deviceId, "MDL");
}

TKFString<char> SDeviceIdParser::GetVendorName(const TKFString<char>& deviceId) {
    return GetValueByKey(deviceId, "MFG");
}

bool SDeviceIdParser::CheckCapabilityInList(const TKFString<char>& list, const char* capability) {
    const Text trimmed = KFStringConversion::RefineString(capability);
    if (trimmed.isEmpty()) return false;
    return KFStringConversion::StringListEnumerator(
        list, ',', SFunction<bool(const Text&)>(SBind(&MatchCapabilityItem, &trimmed)));
}

bool SDeviceIdParser::CheckCapability(const TKFString<char>& deviceId, const char* key,
                                      const char* capability) {
    // A missing key yields an empty list, in which no capability is found.
    return CheckCapabilityInList(GetValueByKey(deviceId, key), capability);
}

bool SDeviceIdParser::IsExtendedDeviceIdSupported(const TKFString<char>& deviceId) {
    return CheckCapability(deviceId, "CMD", "EXT");
}

}  // namespace Common
}  // namespace KestrinFramework
