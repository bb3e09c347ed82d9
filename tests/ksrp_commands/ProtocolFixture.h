// A protocol object over the scripted scanner, with short waits, a recording cancel hook and the log
// captured record by record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "ScriptedScanner.h"
#include "logger/LogFileFixture.h"

namespace ksrptest {

using KestrinFramework::Common::ISCallback;
using KestrinFramework::KSRPSDK::KSRPRes;

// Says yes `allowed` times, then no; keeps what it was asked.
class RecordingCallback : public ISCallback {
public:
    bool execute(const Parameters& parameters) override {
        asked.push_back(parameters);
        if (allowed == 0) return false;
        if (allowed > 0) --allowed;
        return true;
    }
    int allowed = -1;  // negative: always yes
    std::vector<Parameters> asked;
};

struct LogRecord {
    std::string level;  // TRACE, INFO, WARN, ERROR
    std::string logger;
    std::string file;
    std::string function;
    std::string text;
};

class LogCapture : public LogFileFixture {
protected:
    void SetUp() override;
    std::vector<LogRecord> records() const;
    // The texts of the records, in order.
    std::vector<std::string> texts() const;
    bool logged(const std::string& text) const;
};

class ProtocolFixture : public LogCapture {
protected:
    static constexpr uint32_t kWindowMs = 300;
    static constexpr uint32_t kDelayMs = 10;

    ProtocolFixture();
    void SetUp() override;
    void TearDown() override;

    // Each written command's code (byte 2).
    std::vector<int> commandCodes() const;

    Scanner scanner;
    ScannerDeviceInfo info;
    KestrinFramework::Common::SDevice device;
    RecordingCallback callback;
    KestrinFramework::KSRPSDK::Inner::KSRPProtocol protocol;
};

}  // namespace ksrptest
