#pragma once

#include "Cmn/Base/SLogger.h"

namespace KestrinFramework {
namespace DiscoverySDK {
namespace Inner {

// The logger of discovery, network and USB alike.
inline const Logger::SLogger& DiscoveryLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_DISCOVERY_SDK");
    return logger;
}

}  // namespace Inner
}  // namespace DiscoverySDK
}  // namespace KestrinFramework

// Trace level unless said otherwise. Never pass a community or passphrase.
#define KF_NETDISCOVERY_LOG(level, ...)                                                                \
    ::KestrinFramework::DiscoverySDK::Inner::DiscoveryLogger().formattedLog(level, __FILE__, __func__, \
                                                                            __LINE__, __VA_ARGS__)
