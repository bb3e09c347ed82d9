#pragma once

#include <vector>

#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/NetSDK/SNetInterface.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// The first IPv6 address of the interface with that index that is not link-local, scope included.
// Discovery reports it for a responder that answered from a link-local address. False, with `out`
// untouched, when the interface has none.
bool GetGlobalIPv6Address(const std::vector<NetSDK::SNetInterface>& interfaces, unsigned int interfaceIndex,
                          NetSDK::SIPAddress& out);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
