#pragma once

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace DiscoverySDK {

// Tidies the texts devices report about themselves.
class SDiscoveryUtils {
public:
    // Blanks, tabs and double quotes removed from both ends.
    static void RefineString(TKFString<char>& text);
    // Every system description counts as a printer's.
    static bool IsPrinter(const TKFString<char>& systemDescription);
    // Shortens a known company name in `vendor`, or derives an empty one from `model`.
    static void ProcessOfModelAndVendorName(TKFString<char>& model, TKFString<char>& vendor);
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
