// Every log line of the items is formatted during the tests, at the trace level, and thrown away.
#include <gtest/gtest.h>

#include "Cmn/Base/SLogger.h"

namespace {

class TraceEverything : public ::testing::Environment {
public:
    void SetUp() override {
        using KestrinFramework::Logger::SLoggerData;
        SLoggerData data;
        data.setProperty("log4cplus.rootLogger", "TRACE, NULL");
        data.setProperty("log4cplus.appender.NULL", "log4cplus::NullAppender");
        KestrinFramework::Logger::SLogger::Configure(data);
    }
};

const ::testing::Environment* const kTrace = ::testing::AddGlobalTestEnvironment(new TraceEverything);

}  // namespace
