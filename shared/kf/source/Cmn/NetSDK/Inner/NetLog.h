#pragma once

#include "Cmn/Base/SLogger.h"

namespace KestrinFramework {
namespace NetSDK {
namespace Inner {

// The logger of the networking layer; every message goes out at level 0.
inline const Logger::SLogger& NetLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_NET_SDK");
    return logger;
}

}  // namespace Inner
}  // namespace NetSDK
}  // namespace KestrinFramework

#define KF_NET_LOG(file, function, ...) \
    ::KestrinFramework::NetSDK::Inner::NetLogger().formattedLog(0, file, function, __LINE__, __VA_ARGS__)
