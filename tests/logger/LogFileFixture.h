// A temporary directory with a log4cplus property file whose file appender writes one line per event
// as "level|logger|file|line|function|message", and helpers to read that file back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class LogFileFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the property file and returns its path: the root logger at rootLevel with the file
    // appender, then the extra property lines.
    std::string writeConfig(const std::string& rootLevel, const std::string& extra = "",
                            const std::string& configName = "log.cfg",
                            const std::string& logName = "log.txt");
    // The property lines of writeConfig, for configuration from memory.
    std::vector<std::pair<std::string, std::string>> configProperties(const std::string& rootLevel,
                                                                      const std::string& logName = "log.txt");
    std::string logText(const std::string& logName = "log.txt") const;
    std::vector<std::string> logLines(const std::string& logName = "log.txt") const;

    std::string m_dir;
};

// Everything the process writes to stderr while the callable runs.
template <class Fn>
std::string CaptureStderrOf(Fn fn) {
    ::testing::internal::CaptureStderr();
    fn();
    return ::testing::internal::GetCapturedStderr();
}
