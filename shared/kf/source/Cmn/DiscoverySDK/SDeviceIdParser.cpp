/*
 * Sorts devices by the text of their IEEE 1284 ID. IsWhatDiscover turns a search mask into calls
 * of the scanner and fax tests; these look for items in the MODE list through
 * Common::SDeviceIdParser, and the scanner test falls back to lists of model names. No state is
 * kept between calls, so the methods may be called in any order.
 */
#include "Cmn/DiscoverySDK/SDeviceIdParser.h"

#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/KFStringRoutines.h"
#include "Cmn/Common/SDeviceIdParser.h"
#include "Cmn/DiscoverySDK/SScannerModelLists.h"

namespace KestrinFramework {
namespace DiscoverySDK {

namespace {

typedef TKFString<char> Text;

const char kMakerName[] = "Kestrin";
const size_t kMakerNameLength = sizeof(kMakerName) - 1;

// "Kestrin Kestrin TMV-2020 Series" -> "TMV-2020 Series".
Text WithoutMakerPrefix(Text model) {
    // Loops because a device may repeat the maker's name. Each pass cuts kMakerNameLength (7)
    // characters and refines the rest, so the next pass sees a name without a leading blank, and
    // the text shrinks until the prefix is gone.
    while (!model.isEmpty() && model.length() >= kMakerNameLength &&
           KFStringRoutines::CompareCaseInsensitive(model.c_str(), kMakerName, kMakerNameLength) == 0)
        model = KFStringConversion::RefineString(model.c_str() + kMakerNameLength);
    return model;
}

}  // namespace

bool SDeviceIdParser::CheckMode(const Text& deviceId, const char* mode) {
    return Common::SDeviceIdParser::CheckCapability(deviceId, "MODE", mode);
}

bool SDeviceIdParser::IsFax1(const Text& deviceId) {
    return CheckMode(deviceId, "FAX");
}
bool SDeviceIdParser::IsFax2(const Text& deviceId) {
    return CheckMode(deviceId, "FAX2");
}
bool SDeviceIdParser::IsFax3(const Text& deviceId) {
    return CheckMode(deviceId, "FAX3");
}

bool SDeviceIdParser::IsFax(const Text& deviceId) {
    // The MODE value is fetched once and searched three times, where calling IsFax1 to IsFax3
    // would look it up for each.
    const Text modes = Common::SDeviceIdParser::GetValueByKey(deviceId, "MODE");
    return Common::SDeviceIdParser::CheckCapabilityInList(modes, "FAX") ||
           Common::SDeviceIdParser::CheckCapabilityInList(modes, "FAX2") ||
           Common::SDeviceIdParser::CheckCapabilityInList(modes, "FAX3");
}

bool SDeviceIdParser::IsScanner(const Text& deviceId, bool network) {
    if (CheckMode(deviceId, "SCN")) return true;
    // The maker's name is cut first, so the lists are searched by the bare model name.
    const Text model = WithoutMakerPrefix(GetModelName(deviceId));
    if (IsModelInList(model.c_str(), SScannerModelLists::kCommon)) return true;
    return IsModelInList(model.c_str(), network ? SScannerModelLists::kNetwork : SScannerModelLists::kUsb);
}

bool SDeviceIdParser::IsWhatDiscover(const Text& deviceId, SWhatDiscover what, bool network) {
    if (what & DiscoverAnyDevice) return true;
    if ((what & DiscoverScanner) && IsScanner(deviceId, network)) return true;
    // With all three fax bits set, one IsFax call settles the answer, and its false is final
    // because the scanner bit was tested above.
    const SWhatDiscover allFax = DiscoverFax | DiscoverFax2 | DiscoverFax3;
    if ((what & allFax) == allFax) return IsFax(deviceId);
    if ((what & DiscoverFax) && IsFax1(deviceId)) return true;
    if ((what & DiscoverFax2) && IsFax2(deviceId)) return true;
    if (what & DiscoverFax3) return IsFax3(deviceId);
    return false;
}

Text SDeviceIdParser::GetModelName(const Text& deviceId) {
    return Common::SDeviceIdParser::GetModelName(deviceId);
}

Text SDeviceIdParser::GetVendorName(const Text& deviceId) {
    return Common::SDeviceIdParser::GetVendorName(deviceId);
}

Text SDeviceIdParser::GetValueFromString(const Text& deviceId, const char* key) {
    return Common::SDeviceIdParser::GetValueByKey(deviceId, key);
}

bool SDeviceIdParser::CheckCapabilityInList(const Text& list, const char* capability) {
    return Common::SDeviceIdParser::CheckCapabilityInList(list, capability);
}

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
