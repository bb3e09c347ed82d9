// Logging set-up at start-up, and the path test it relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/helpers/loglog.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Cmn/Base/SLogger.h"
#include "LogFileFixture.h"
#include "backend/utils/common.h"
#include "backend/utils/initlogger.h"

using KestrinFramework::Logger::SLogger;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Runs init_logger against a present file, a missing file and a directory, and checks file_exists
// over the kinds of path that decide between those outcomes. The results are seen in two ways:
// lines in the log file show whether a configuration is active, and diagnosticsProbe shows whether
// log4cplus may still write to stderr. Quiet mode outlives a single test, so it is switched off
// both before and after.
class InitLoggerTest : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        SLogger::SetQuietMode(false);
    }
    void TearDown() override {
        SLogger::SetQuietMode(false);
        LogFileFixture::TearDown();
    }
    // What log4cplus's own diagnostics put on stderr: nothing in quiet mode.
    static std::string diagnosticsProbe() {
        return CaptureStderrOf([] { log4cplus::helpers::getLogLog().error(LOG4CPLUS_TEXT("probe")); });
    }
    static void logInit(int line) {
        SLogger::GetInstance("SANE_calls")
            .formattedLog(2, "SANE_calls.cpp", "sane_vrex_init", line,
                          "[init]-----------  NEW SESSION ----------");
    }
};

TEST_F(InitLoggerTest, PresentFileConfiguresLoggingAndIsReadAnewEachTime) {
    const std::string path = writeConfig("TRACE");
    TRDCommon::init_logger(path.c_str());
    logInit(1);
    EXPECT_THAT(diagnosticsProbe(), HasSubstr("probe"));

    // Rewrites the same log.cfg with another log name. The path passed to init_logger does not
    // change, so the second event can reach second.txt only if the file is read again.
    writeConfig("TRACE", "", "log.cfg", "second.txt");
    TRDCommon::init_logger(path.c_str());
    logInit(2);
    EXPECT_THAT(logLines(), ElementsAre("INFO|SANE_calls|SANE_calls.cpp|1|sane_vrex_init|"
                                        "[init]-----------  NEW SESSION ----------"));
    EXPECT_THAT(logLines("second.txt"), ElementsAre("INFO|SANE_calls|SANE_calls.cpp|2|sane_vrex_init|"
                                                    "[init]-----------  NEW SESSION ----------"));
}

// The event is logged with no appender configured, a case log4cplus normally complains about on
// stderr. Both the event and the direct probe must stay silent.
TEST_F(InitLoggerTest, MissingFileSilencesLog4cplus) {
    TRDCommon::init_logger((m_dir + "/missing.cfg").c_str());
    const std::string err = CaptureStderrOf([] { logInit(1); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(diagnosticsProbe(), "");
}

TEST_F(InitLoggerTest, DirectoryCountsAsPresentAndLeavesNoConfiguration) {
    TRDCommon::init_logger(writeConfig("TRACE").c_str());
    // The path test accepts a directory, so quiet mode stays off, yet no properties come from it.
    // The appender of the first call is gone too, which is why log.txt stays empty.
    TRDCommon::init_logger(m_dir.c_str());
    logInit(1);
    EXPECT_THAT(logLines(), IsEmpty());
    EXPECT_THAT(diagnosticsProbe(), HasSubstr("probe"));
}

class FileExistsTest : public LogFileFixture {};

TEST_F(FileExistsTest, TrueForEveryKindThatStatReaches) {
    const std::string file = m_dir + "/file";
    std::ofstream(file) << "x";
    // The target is never created. Since stat follows links, the dangling link counts as absent
    // although the link itself exists.
    ASSERT_EQ(symlink((m_dir + "/gone").c_str(), (m_dir + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), (m_dir + "/link").c_str()), 0);
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {file, true},
        {m_dir, true},
        {m_dir + "/link", true},
        {"/dev/null", true},
        {m_dir + "/gone", false},
        {m_dir + "/dangling", false},
        {file + "/below", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(file_exists(c.path.c_str()), c.exists) << c.path;
    // Kept out of the table because a null pointer cannot be held in the std::string path or
    // printed with it.
    EXPECT_FALSE(file_exists(nullptr));
}

}  // namespace
