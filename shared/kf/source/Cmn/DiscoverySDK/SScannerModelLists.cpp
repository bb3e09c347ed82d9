/*
 * Holds three fixed tables of model names and the lookup that scans one of them from the top. The
 * lookup knows no table length and relies on the closing null row.
 */
#include "Cmn/DiscoverySDK/SScannerModelLists.h"

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace DiscoverySDK {

const char* const SScannerModelLists::kCommon[] = {
    "TMV-2020 Series", "TMV-2520 Series", "TMV-3020 Series", "TMV-3520 Series", "TMV-4020 Series",
    "TMV-4520 Series", "TMV-5020 Series", "TMV-5520 Series", "TMV-6020 Series", "PZ-300 Series",
    "PZ-350 Series",   "PZ-400 Series",   "PZ-450 Series",   "PZ-500 Series",   "PZ-550 Series",
    "PZ-600 Series",   "QDR-7010 Series", "QDR-7510 Series", "QDR-8010 Series", "QDR-8510 Series",
    "QDR-9010 Series", "RNB-210 Series",  "RNB-260 Series",  "RNB-310 Series",  "RNB-360 Series",
    "RNB-410 Series",  nullptr,
};

const char* const SScannerModelLists::kUsb[] = {
    "TMV-1010U Series",
    "TMV-1110U Series",
    "TMV-1210U Series",
    "TMV-1310U Series",
    "TMV-1410U Series",
    "TMV-1510U Series",
    "PZ-110U Series",
    "PZ-130U Series",
    "PZ-150U Series",
    "PZ-170U Series",
    "PZ-190U Series",
    "PZ-210U Series",
    "RNB-100U Series",
    "RNB-120U Series",
    "RNB-140U Series",
    "RNB-160U Series",
    "RNB-180U Series",
    "RNB-200U Series",
    nullptr,
};

const char* const SScannerModelLists::kNetwork[] = {
    "QDR-9510N Series",
    "RNB-510N Series",
    nullptr,
};

// The whole name must match, suffix included: "pz-300 series" equals the row "PZ-300 Series", but
// "PZ-300" matches nothing.
bool IsModelInList(const char* model, const char* const* list) {
    if (model == nullptr || model[0] == '\0' || list == nullptr) return false;
    // The null test comes before the comparison, so the end row is never passed to
    // CompareCaseInsensitive. A table without that row would be read past its end.
    for (; *list != nullptr; ++list)
        if (KFStringRoutines::CompareCaseInsensitive(*list, model) == 0) return true;
    return false;
}

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
