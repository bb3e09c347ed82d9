#pragma once

namespace KestrinFramework {
namespace SNMPSDK2 {

// The community network discovery uses when no other is configured (the CUPS SNMP configuration
// or a caller's setting replaces it). It is a credential: log it at trace level at most.
constexpr const char kDefaultCommunity[] = "ravelo";

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
