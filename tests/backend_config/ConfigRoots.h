// The fixed directories the configuration readers use (/usr/local/etc, /opt, /etc/cups), made empty
// and writable for this test process alone: a private mount namespace with tmpfs over them (and an
// overlay over /etc when /etc/cups does not exist), nothing changed on the machine itself.
#pragma once

#include <string>
#include <vector>

#include "LogFileFixture.h"

// The events of one logger in a log written by LogFileFixture's layout, each as
// "LEVEL|function|message" (messages may span lines).
std::vector<std::string> LogEvents(const std::string& logText, const std::string& logger);

// A temporary directory whose log file receives every event of every logger from SetUp on.
class TraceLogFixture : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        LogEverything();
    }
    // Configures logging into the fixture's log file, every logger at TRACE; the log starts anew.
    void LogEverything();
    std::vector<std::string> Events(const std::string& logger) { return LogEvents(logText(), logger); }
};

class ConfigRootsFixture : public TraceLogFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file, making the directories above it.
    static void WriteFile(const std::string& path, const std::string& content);
    static void MakeDirs(const std::string& path);

private:
    std::vector<std::string> m_mounts;
    std::string m_scratch;
};
