// Log lines of the session and the image blocks, with their own source file; the level is tested
// before anything is formatted.
#pragma once

#include "Cmn/KSRPSDK/Inner/KSRPLog.h"

#define KSRP_LOG_TO(logger, level, function, ...)                                           \
    do {                                                                                    \
        const ::KestrinFramework::Logger::SLogger& ksrpLogger_ = (logger);                  \
        if (ksrpLogger_.isEnabledFor(level))                                                \
            ksrpLogger_.formattedLog((level), __FILE__, (function), __LINE__, __VA_ARGS__); \
    } while (0)

#define KSRP_SESSION_LOG(level, function, ...) \
    KSRP_LOG_TO(::KestrinFramework::KSRPSDK::Inner::KSRPLogger(), level, function, __VA_ARGS__)
