#pragma once

#include "Cmn/Base/SLogger.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// The logger of the SNMP client.
inline const Logger::SLogger& SNMPLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_SNMP_SDK2");
    return logger;
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework

// Trace level unless said otherwise. Never pass a community, passphrase or key.
#define KF_SNMP_LOG(level, function, ...)                                                               \
    ::KestrinFramework::SNMPSDK2::Inner::SNMPLogger().formattedLog(level, __FILE__, function, __LINE__, \
                                                                   __VA_ARGS__)
