/*
 * Turns text into an address, reading it as a numeric address first, so that the resolver is asked
 * only when that fails.
 */
#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/NetSDK/SResolver.h"

namespace KestrinFramework {
namespace NetSDK {

bool SIPAddress::FromStringWithResolve(const TKFString<char>& text, SIPAddress& out) {
    if (FromString(text, out)) return true;
    SHostEntry entry;
    if (SResolver(SNet::ANY_PROTOCOL).resolveHostSingle(text, entry) != SNetRes::SUCCESS) return false;
    out = entry.endpoint.address();
    return true;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
