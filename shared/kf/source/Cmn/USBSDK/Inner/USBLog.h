/*
 * Gives the USB code one shared logger and a macro that adds the file, function and line of the
 * call to each message.
 */
#pragma once

#include "Cmn/Base/SLogger.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

inline const Logger::SLogger& USBLogger() {
    // Fetched on the first call and reused by later ones.
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_USB_SDK");
    return logger;
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework

#define KF_USB_LOG(level, ...)                                                                       \
    ::KestrinFramework::USBSDK::Inner::USBLogger().formattedLog(level, __FILE__, __func__, __LINE__, \
                                                                __VA_ARGS__)
