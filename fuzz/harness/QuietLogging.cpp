/*
 * Leaves the root logger with a single appender that discards its events.
 */
#include "fuzz/harness/QuietLogging.h"

#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

namespace vrexfuzz {

void LogEverythingNowhere() {
    // Static, so that the logging library is initialized once and stays up until the process
    // exits.
    static log4cplus::Initializer initializer;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.removeAllAppenders();
    root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    root.setLogLevel(log4cplus::ALL_LOG_LEVEL);
}

}  // namespace vrexfuzz
