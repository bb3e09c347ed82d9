/*
 * Gives a test its own temporary directory, writes a log4cplus property file into it and reads the
 * resulting log back as text or lines. SetUp must succeed before the other helpers are used, since
 * their paths start with m_dir. TearDown resets log4cplus before it deletes the directory.
 */
#include "LogFileFixture.h"

#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void LogFileFixture::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "loggertest.XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's writable buffer, and pattern
    // then holds the real directory name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
}

void LogFileFixture::TearDown() {
    // Closes the appenders, so the next test starts from an unconfigured hierarchy.
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    std::filesystem::remove_all(m_dir);
}

std::vector<std::pair<std::string, std::string>> LogFileFixture::configProperties(
    const std::string& rootLevel, const std::string& logName) {
    return {
        {"log4cplus.rootLogger", rootLevel + ", F"},
        {"log4cplus.appender.F", "log4cplus::FileAppender"},
        {"log4cplus.appender.F.File", m_dir + "/" + logName},
        {"log4cplus.appender.F.layout", "log4cplus::PatternLayout"},
        {"log4cplus.appender.F.layout.ConversionPattern", "%p|%c|%F|%L|%M|%m%n"},
    };
}

std::string LogFileFixture::writeConfig(const std::string& rootLevel, const std::string& extra,
                                        const std::string& configName, const std::string& logName) {
    const std::string path = m_dir + "/" + configName;
    // Opening truncates an earlier file of that name, and the stream's destructor flushes it
    // before the caller can use the returned path.
    std::ofstream out(path);
    for (const auto& [name, value] : configProperties(rootLevel, logName))
        out << name << "=" << value << "\n";
    out << extra;
    return path;
}

std::string LogFileFixture::logText(const std::string& logName) const {
    // A log that was never created reads as an empty string, just like an empty one.
    std::ifstream in(m_dir + "/" + logName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LogFileFixture::logLines(const std::string& logName) const {
    std::vector<std::string> lines;
    std::istringstream in(logText(logName));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
