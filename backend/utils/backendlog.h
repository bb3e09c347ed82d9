// Level-checked logging for the backend's own files, with the caller's file and line.
#pragma once

#include "Cmn/Base/SLogger.h"

#define BACKEND_LOG(logger, level, function, ...)                                          \
    do {                                                                                   \
        const ::KestrinFramework::Logger::SLogger& backendLogger_ = (logger);              \
        if (backendLogger_.isEnabledFor(level))                                            \
            backendLogger_.formattedLog(level, __FILE__, function, __LINE__, __VA_ARGS__); \
    } while (0)
