// One named logger of the registry: the facade's own copy of the name and the log4cplus logger.
#pragma once

#include <log4cplus/logger.h>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace Logger {

class SLoggerImpl : private SNoncopyable {
public:
    // The registry keys on name.c_str(), so the name never changes after construction.
    explicit SLoggerImpl(const char* loggerName)
        : name(loggerName), logger(log4cplus::Logger::getInstance(loggerName)) {}

    const TKFString<char> name;
    const log4cplus::Logger logger;
};

}  // namespace Logger
}  // namespace KestrinFramework
