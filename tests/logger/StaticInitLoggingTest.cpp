// Static objects of other files log while they are built and destroyed: the registry must already
// exist when they are built and must still exist when they are destroyed.
#include <gtest/gtest.h>

#include "Cmn/Base/SLogger.h"

using KestrinFramework::Logger::SLogger;

namespace {

struct LogsDuringStaticInitAndExit {
    LogsDuringStaticInitAndExit() : logger(SLogger::GetInstance("EARLY")) {
        logger.formattedLog(0, __FILE__, "LogsDuringStaticInitAndExit", __LINE__, "built");
    }
    ~LogsDuringStaticInitAndExit() {
        SLogger::GetInstance("EARLY").formattedLog(0, __FILE__, "~LogsDuringStaticInitAndExit", __LINE__,
                                                   "gone");
    }
    SLogger logger;
};

LogsDuringStaticInitAndExit g_early;

TEST(SLoggerStaticInit, HandleTakenBeforeMainIsTheRegistryEntry) {
    EXPECT_FALSE(g_early.logger.isEmpty());
    EXPECT_TRUE(g_early.logger == SLogger::GetInstance("EARLY"));
}

}  // namespace
