#pragma once

#include "Cmn/Base/SLogger.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// The logger of the engine and its commands, "KF_KSRP_SDK", looked up once: handles stay valid until the
// process ends, across any later configuration.
const Logger::SLogger& KSRPLogger();

extern const char* const kKSRPProtocolFile;

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework

#define KSRP_LOG(level, function, ...)                             \
    ::KestrinFramework::KSRPSDK::Inner::KSRPLogger().formattedLog( \
        level, ::KestrinFramework::KSRPSDK::Inner::kKSRPProtocolFile, function, __LINE__, __VA_ARGS__)
#define KSRP_TRACE(function, ...) KSRP_LOG(0, function, __VA_ARGS__)
