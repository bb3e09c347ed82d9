// Log lines of the stream items: each source file looks its logger up once and names the function.
#pragma once

#include "Cmn/Base/SLogger.h"

// Defines Log() in the including file: the logger `name`, looked up once.
#define STREAM_LOGGER(name)                                         \
    static const ::KestrinFramework::Logger::SLogger& Log() {       \
        static const ::KestrinFramework::Logger::SLogger logger =   \
            ::KestrinFramework::Logger::SLogger::GetInstance(name); \
        return logger;                                              \
    }

#define STREAM_LOG(logger, level, ...) (logger).formattedLog(level, __FILE__, __func__, __LINE__, __VA_ARGS__)
