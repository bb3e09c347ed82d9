// One log line of the backend: the text is built only when the level is enabled, and the line
// carries the function name and line number.
#pragma once

#include "Cmn/Base/SLogger.h"

#define BACKEND_LOG(logger, level, function, ...)                                          \
    do {                                                                                   \
        const ::KestrinFramework::Logger::SLogger& backendLogger_ = (logger);              \
        if (backendLogger_.isEnabledFor(level))                                            \
            backendLogger_.formattedLog(level, __FILE__, function, __LINE__, __VA_ARGS__); \
    } while (0)

// The same with the logger looked up once per call site.
#define VREX_LOG_AS(loggerName, function, level, ...)                                   \
    do {                                                                                \
        static const ::KestrinFramework::Logger::SLogger vrexLogger_ =                  \
            ::KestrinFramework::Logger::SLogger::GetInstance(loggerName);               \
        if (vrexLogger_.isEnabledFor(level))                                            \
            vrexLogger_.formattedLog(level, __FILE__, function, __LINE__, __VA_ARGS__); \
    } while (0)

#define VREX_LOG(loggerName, level, ...) VREX_LOG_AS(loggerName, __func__, level, __VA_ARGS__)
