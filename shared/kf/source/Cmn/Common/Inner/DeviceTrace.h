#pragma once

#include "Cmn/Base/SLogger.h"

namespace KestrinFramework {
namespace Common {
namespace Inner {

// The device layer's logger, looked up once: handles stay valid until the process ends.
inline const Logger::SLogger& DeviceLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_CMN_DEVICE");
    return logger;
}

}  // namespace Inner
}  // namespace Common
}  // namespace KestrinFramework

// Logs at level 0 (trace) under the device layer's logger, as from `file`.
#define KF_DEVICE_TRACE_AS(file, ...)                                               \
    do {                                                                            \
        const ::KestrinFramework::Logger::SLogger& kfDeviceLogger_ =                \
            ::KestrinFramework::Common::Inner::DeviceLogger();                      \
        if (kfDeviceLogger_.isEnabledFor(0))                                        \
            kfDeviceLogger_.formattedLog(0, file, __func__, __LINE__, __VA_ARGS__); \
    } while (0)

#define KF_DEVICE_TRACE(...) KF_DEVICE_TRACE_AS(__FILE__, __VA_ARGS__)
