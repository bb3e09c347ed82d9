// The logging facade against the real log4cplus, judged by the lines that reach the log file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/helpers/loglog.h>

#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "LogFileFixture.h"

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;
using KestrinFramework::Logger::SLoggerData;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Exercises the SLogger facade through a real configuration and compares whole log lines, so
// level, logger name, call site and text are checked together. Most tests call configure, log
// through handles from GetInstance and read the file back. Configuration, quiet mode and internal
// debugging are shared by the whole process, so a test that switches one of the latter two on
// switches it off again itself.
class SLoggerTest : public LogFileFixture {
protected:
    void configure(const std::string& rootLevel, const std::string& extra = "") {
        SLogger::Configure(TKFString<char>(writeConfig(rootLevel, extra).c_str()));
    }
};

TEST_F(SLoggerTest, LevelsFollowThresholdsAndUnknownLevelsCountAsTrace) {
    configure("INFO", "log4cplus.logger.KF_CMN=WARN\nlog4cplus.logger.TRACED=TRACE\n");
    struct Case {
        const char* logger;
        int level;
        bool enabled;
        const char* written;
    };
    // ROOTED has no level of its own and inherits INFO from the root, so level 2 passes and 1 does
    // not. Levels 7 and -1 count as TRACE: they are dropped for ROOTED but written as TRACE for
    // the logger TRACED.
    const Case cases[] = {
        {"ROOTED", 0, false, ""},     {"ROOTED", 1, false, ""},     {"ROOTED", 2, true, "INFO"},
        {"ROOTED", 3, true, "WARN"},  {"ROOTED", 4, true, "ERROR"}, {"ROOTED", 5, true, "FATAL"},
        {"ROOTED", 7, false, ""},     {"ROOTED", -1, false, ""},    {"KF_CMN", 2, false, ""},
        {"KF_CMN", 3, true, "WARN"},  {"TRACED", 0, true, "TRACE"}, {"TRACED", 1, true, "DEBUG"},
        {"TRACED", 6, true, "TRACE"}, {"TRACED", 7, true, "TRACE"}, {"TRACED", -1, true, "TRACE"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SLogger logger = SLogger::GetInstance(c.logger);
        EXPECT_EQ(logger.isEnabledFor(c.level), c.enabled) << c.logger << " level " << c.level;
        // Called even when the level is disabled, so formattedLog has to filter by itself and
        // cannot rely on callers asking isEnabledFor first.
        logger.formattedLog(c.level, "f.cpp", "fn", 1, "level %d", c.level);
        if (c.enabled)
            expected.push_back(std::string(c.written) + "|" + c.logger + "|f.cpp|1|fn|level " +
                               std::to_string(c.level));
    }
    EXPECT_EQ(logLines(), expected);
}

TEST_F(SLoggerTest, LineCarriesFileLineFunctionAndFrameworkFormattedText) {
    configure("TRACE");
    SLogger::GetInstance("KF_CMN").formattedLog(2, "Cmn/Common/SInit.cpp", "DoInitialize", 42,
                                                "-------KestrinFramework v%ts-------", "1.30.128");
    // The call passes function before line, while the layout prints line before function. In the
    // text, %5d pads -42 to two blanks and the number, which after the literal blank gives three;
    // %-3u gives 7 and two blanks, and 255 prints as ff.
    SLogger::GetInstance("KF_CMN").formattedLog(4, "a/b.cpp", "open", 7, "[ERROR] %s %5d|%-3u|%x", "port",
                                                -42, 7u, 255u);
    EXPECT_THAT(logLines(), ElementsAre("INFO|KF_CMN|Cmn/Common/SInit.cpp|42|DoInitialize|"
                                        "-------KestrinFramework v1.30.128-------",
                                        "ERROR|KF_CMN|a/b.cpp|7|open|[ERROR] port   -42|7  |ff"));
}

TEST_F(SLoggerTest, MessagesAreCutAt1023Characters) {
    configure("TRACE");
    const size_t lengths[] = {1022, 1023, 1024, 2000};
    std::vector<std::string> expected;
    for (size_t length : lengths) {
        // The distinct last letter shows where the cut falls: with length 1023 the z is still
        // there, with 1024 it is the one character lost. The a and z take two places, hence length
        // - 2 x's.
        const std::string text = "a" + std::string(length - 2, 'x') + "z";
        SLogger::GetInstance("CUT").formattedLog(2, "f", "g", 3, "%ts", text.c_str());
        expected.push_back("INFO|CUT|f|3|g|" + text.substr(0, 1023));
    }
    EXPECT_EQ(logLines(), expected);
}

// Names are case sensitive, so KF_CMN and kf_cmn are different loggers, while asking twice for one
// name gives equal handles. The root logger appears in the log under the name root.
TEST_F(SLoggerTest, OneLoggerPerExactNameAndTheEmptyNameIsTheRoot) {
    configure("TRACE");
    SLogger upper = SLogger::GetInstance("KF_CMN");
    SLogger lower = SLogger::GetInstance("kf_cmn");
    SLogger root = SLogger::GetInstance("");
    EXPECT_FALSE(upper.isEmpty());
    EXPECT_TRUE(upper == SLogger::GetInstance("KF_CMN"));
    EXPECT_TRUE(upper != lower);
    EXPECT_TRUE(root == SLogger::GetInstance(""));
    EXPECT_TRUE(root != upper);
    upper.formattedLog(2, "f", "g", 1, "u");
    lower.formattedLog(2, "f", "g", 1, "l");
    root.formattedLog(2, "f", "g", 1, "r");
    EXPECT_THAT(logLines(), ElementsAre("INFO|KF_CMN|f|1|g|u", "INFO|kf_cmn|f|1|g|l", "INFO|root|f|1|g|r"));
}

TEST_F(SLoggerTest, EmptyHandleIsDisabledAndLogsNothing) {
    configure("TRACE");
    // A default-built handle and one asked for with a null name behave alike. The root is at TRACE
    // here, so a disabled level can only come from the handle being empty.
    const SLogger handles[] = {SLogger(), SLogger::GetInstance(nullptr)};
    for (const SLogger& handle : handles) {
        EXPECT_TRUE(handle.isEmpty());
        for (int level = 0; level <= 5; ++level) EXPECT_FALSE(handle.isEnabledFor(level));
        handle.formattedLog(5, "f", "g", 1, "never");
    }
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(SLoggerTest, MissingFileInQuietModeResetsAndWritesNothingToStderr) {
    configure("TRACE");
    SLogger logger = SLogger::GetInstance("QUIET");
    logger.formattedLog(2, "f", "g", 1, "configured");
    const std::string missing = m_dir + "/missing.cfg";

    SLogger::SetQuietMode(false);
    // First shows that the missing file is reported when quiet mode is off. Without this step, the
    // empty stderr below would prove nothing.
    EXPECT_THAT(CaptureStderrOf([&] { SLogger::Configure(TKFString<char>(missing.c_str())); }),
                HasSubstr("missing.cfg"));

    SLogger::SetQuietMode(true);
    const std::string quiet = CaptureStderrOf([&] {
        SLogger::Configure(TKFString<char>(missing.c_str()), TKFString<char>("ignored"));
        // The handle was taken while a configuration was active. Configuring from the missing file
        // has removed the appender, so even a fatal event reaches neither log.txt nor stderr.
        logger.formattedLog(5, "f", "g", 1, "unconfigured");
        log4cplus::helpers::getLogLog().error(LOG4CPLUS_TEXT("probe"));
    });
    SLogger::SetQuietMode(false);
    EXPECT_EQ(quiet, "");
    EXPECT_THAT(logLines(), ElementsAre("INFO|QUIET|f|1|g|configured"));
}

TEST_F(SLoggerTest, ConfigurationFromMemoryReplacesTheFileConfiguration) {
    configure("TRACE");
    SLoggerData data;
    // The properties name memory.txt, while the file configuration before them named log.txt, so
    // the log an event lands in tells which configuration is active.
    for (const auto& [name, value] : configProperties("WARN", "memory.txt"))
        data.setProperty(TKFString<char>(name.c_str()), TKFString<char>(value.c_str()));
    data.setProperty(TKFString<char>("log4cplus.logger.MEM"), TKFString<char>("DEBUG"));
    SLogger::Configure(data);

    SLogger::GetInstance("MEM").formattedLog(1, "m.cpp", "run", 9, "debug %d", 1);
    // OTHER inherits WARN from the root, so level 2 is dropped and level 3 passes; MEM has its own
    // DEBUG level and lets level 1 through.
    SLogger::GetInstance("OTHER").formattedLog(2, "m.cpp", "run", 10, "info is below WARN");
    SLogger::GetInstance("OTHER").formattedLog(3, "m.cpp", "run", 11, "warn");
    EXPECT_THAT(logLines("memory.txt"),
                ElementsAre("DEBUG|MEM|m.cpp|9|run|debug 1", "WARN|OTHER|m.cpp|11|run|warn"));
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(SLoggerTest, ShutdownClosesTheAppenders) {
    configure("TRACE");
    SLogger logger = SLogger::GetInstance("DOWN");
    logger.formattedLog(2, "f", "g", 1, "before");
    SLogger::Shutdown();
    // A handle taken before Shutdown may still be used afterwards; the event is simply not
    // written.
    logger.formattedLog(2, "f", "g", 1, "after");
    EXPECT_THAT(logLines(), ElementsAre("INFO|DOWN|f|1|g|before"));
}

TEST_F(SLoggerTest, InternalDebuggingReportsTheConfiguration) {
    const std::string path = writeConfig("TRACE");
    // Captures stdout and stderr together, so the check does not depend on which stream carries
    // the diagnostics. Debugging is switched off again before returning, as it would otherwise
    // affect later tests.
    const auto configureAndCapture = [&](bool debugging) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        SLogger::SetInternalDebugging(debugging);
        SLogger::Configure(TKFString<char>(path.c_str()));
        SLogger::SetInternalDebugging(false);
        const std::string out = ::testing::internal::GetCapturedStdout();
        return out + ::testing::internal::GetCapturedStderr();
    };
    EXPECT_THAT(configureAndCapture(true), HasSubstr("log4cplus: "));
    EXPECT_EQ(configureAndCapture(false), "");
}

TEST_F(SLoggerTest, AssertLogWritesBothMessagesAndAborts) {
    configure("TRACE");
    // The fast style forks the running test, so the child keeps this configuration and this
    // directory. The threadsafe style would run the test afresh in a new process, with a SetUp
    // that makes another directory, and the FATAL line would not land in the log read below.
    GTEST_FLAG_SET(death_test_style, "fast");
    SLogger logger = SLogger::GetInstance("KF_CMN");
    // Under qemu-user (the cross build's test runs) the emulator adds its own line about the signal.
    EXPECT_DEATH(logger.assertLog("Cmn/Common/SDevice.cpp", "open", 77, "m_port != 0"),
                 "^Assertion failed: \\(m_port != 0\\), file Cmn/Common/SDevice\\.cpp, line 77\\.\n"
                 "(qemu: uncaught target signal 6 \\(Aborted\\)[^\n]*\n)?$");
    // The child wrote this line before aborting; the parent finds it because both use the same log
    // file.
    EXPECT_THAT(logLines(),
                ElementsAre("FATAL|KF_CMN|Cmn/Common/SDevice.cpp|77|open|Assertion failed: m_port != 0"));
}

TEST(SLoggerDump, DumpsAtMostMaxBytes) {
    const unsigned char bytes[] = {0x01, 0xab, 0xff};
    struct Case {
        unsigned int size;
        unsigned int max;
        const char* expected;
    };
    // The count is the full size, even when fewer bytes are shown. Three bytes with a limit of 2
    // give two hex pairs and dots; a limit of 3 shows them all without dots; a limit of 0 leaves
    // only the count and the dots.
    const Case cases[] = {
        {3, 2, "3 bytes: 01 ab..."}, {3, 3, "3 bytes: 01 ab ff"}, {3, 200, "3 bytes: 01 ab ff"},
        {3, 0, "3 bytes:..."},       {0, 200, "0 bytes:"},        {1, 1, "1 bytes: 01"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SLogger::ToDumpString(bytes, c.size, c.max).c_str(), c.expected)
            << c.size << "/" << c.max;
}

TEST(SLoggerDump, LongBufferShowsTheFirst200Bytes) {
    std::vector<unsigned char> bytes(4096);
    // Values wrap after 255, but only the first 200 bytes are shown, so the expected text runs
    // from 00 to c7.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    std::string expected = "4096 bytes:";
    for (int i = 0; i < 200; ++i) {
        char piece[8];
        std::snprintf(piece, sizeof piece, " %02x", i);
        expected += piece;
    }
    expected += "...";
    EXPECT_EQ(SLogger::ToDumpString(bytes.data(), 4096, 200).c_str(), expected);
}

}  // namespace
