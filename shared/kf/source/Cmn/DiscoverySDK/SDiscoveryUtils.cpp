/*
 * Normalises the vendor and model texts a device reports, changing them in place.
 * ProcessOfModelAndVendorName first shortens the vendor, then fills an empty one from the model,
 * so a vendor of filler bytes ends up derived from the model too.
 */
#include "Cmn/DiscoverySDK/SDiscoveryUtils.h"

#include <cstring>
#include <string>

#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace DiscoverySDK {

namespace {

typedef TKFString<char> Text;

bool StartsWithInsensitive(const Text& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // The length is tested first, so a text shorter than the prefix is no match and is not
    // compared.
    return text.length() >= n && KFStringRoutines::CompareCaseInsensitive(text.c_str(), prefix, n) == 0;
}

bool ContainsInsensitive(const Text& text, const char* part) {
    return KFStringRoutines::FindSubstrInsensitive(text.c_str(), part) != nullptr;
}

// Known company names cut right after the name; a vendor of filler bytes means none.
void ShortenCompanyName(Text& vendor) {
    static const char* const kCompanies[] = {"Kestrin", "Pellandra", "Ombrix"};
    for (const char* company : kCompanies) {
        if (StartsWithInsensitive(vendor, company)) {
            // Goes through a separate copy because vendor is about to be overwritten. The device's
            // own letter case stays: "KESTRIN Corp" becomes "KESTRIN".
            const std::string kept(vendor.c_str(), std::strlen(company));
            vendor = kept.c_str();
            return;
        }
    }
    if (StartsWithInsensitive(vendor, "FF FF FF FF")) vendor.clear();
}

// The first hit wins, and a part may stand anywhere in the model. An unknown model gives an empty
// vendor.
Text VendorFromModel(const Text& model) {
    static const char* const kFamilyPrefixes[] = {"TMV-", "PZ-", "QDR-", "RNB-"};
    for (const char* prefix : kFamilyPrefixes)
        if (ContainsInsensitive(model, prefix)) return Text("Kestrin");
    if (ContainsInsensitive(model, "4427k")) return Text("OMBRIX");
    if (ContainsInsensitive(model, "Statora")) return Text("Pellandra");
    return Text();
}

}  // namespace

void SDiscoveryUtils::RefineString(Text& text) {
    text = KFStringConversion::RefineString(text);
}

bool SDiscoveryUtils::IsPrinter(const Text&) {
    return true;
}

void SDiscoveryUtils::ProcessOfModelAndVendorName(Text& model, Text& vendor) {
    ShortenCompanyName(vendor);
    if (vendor.isEmpty()) vendor = VendorFromModel(model);
    // Runs last, on the vendor as the two steps above left it; both vendor and model must fit.
    if (vendor == "MFP" && ContainsInsensitive(model, "Mark 552")) vendor = Text("Tessaly");
}

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
