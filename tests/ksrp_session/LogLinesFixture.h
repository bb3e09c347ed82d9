// A log4cplus file appender writing "level|logger|function|message" per line, read back by tests.
#pragma once

#include "Cmn/Base/SLogger.h"
#include "logger/LogFileFixture.h"

class LogLinesFixture : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        // Starts from the base fixture's properties at TRACE level; the two lines after the loop
        // then set what reading whole lines back depends on.
        KestrinFramework::Logger::SLoggerData data;
        for (const auto& [name, value] : configProperties("TRACE"))
            data.setProperty(KestrinFramework::TKFString<char>(name.c_str()),
                             KestrinFramework::TKFString<char>(value.c_str()));
        // Callers of Logged spell out entire lines in this pattern, so a changed field or
        // separator breaks their expected strings.
        data.setProperty("log4cplus.appender.F.layout.ConversionPattern", "%p|%c|%M|%m%n");
        // Flushes each event as it is written, so lines can be read while the appender is still
        // open.
        data.setProperty("log4cplus.appender.F.ImmediateFlush", "true");
        KestrinFramework::Logger::SLogger::Configure(data);
    }
    bool Logged(const std::string& line) const {
        // Equality on the whole line: the right message under another level, logger or function
        // does not count.
        for (const std::string& l : logLines())
            if (l == line) return true;
        return false;
    }
};
