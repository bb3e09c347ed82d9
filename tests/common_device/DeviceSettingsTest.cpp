// Settings of an open device, their twins, their log lines, and the texts of the result codes.
#include <gtest/gtest.h>

#include <string>

#include "Cmn/Base/SLogger.h"
#include "DeviceTestSupport.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

// Checks what SDevice does with its settings and what it writes to the log, plus the texts of both
// result enums. The two fixture tests open a device on a scripted fake port from a FakeDeviceInfo
// record, drive it, then read the log file back and compare messages in order. The record is
// filled before open, since that is where the device takes its settings from it. SetUp configures
// the logger at TRACE first, because the open itself is already expected in the log.
class DeviceSettings : public LogFileFixture {
protected:
    DeviceSettings() : info(link) {}
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }

    // The order of these members matters: info is built on link, so link must come first, and
    // reverse destruction takes the device down while the link still exists.
    fake::Link link;
    fake::FakeDeviceInfo info;
    SDevice device;
};

}  // namespace

TEST_F(DeviceSettings, SettersLogTheChangeAndTwinsReachTheSameField) {
    typedef bool (SDevice::*Setter)(uint32_t);
    typedef bool (SDevice::*Getter)(uint32_t&) const;
    struct Case {
        Setter set;
        Getter get;
        Getter twinGet;
        uint32_t before;
        const char* message;
    };
    // Setters that share a field also share a before value and a message, 13 for the write/read
    // pause and 15 for the retry pause, so one wired to a different field would fail on the value
    // or on the log text.
    const Case cases[] = {
        {&SDevice::setWriteCommandTimeout, &SDevice::getWriteCommandTimeout, nullptr, 11,
         "Write timeout change"},
        {&SDevice::setReadCommandTimeout, &SDevice::getReadCommandTimeout, nullptr, 12,
         "Read timeout change"},
        {&SDevice::setBetweenWriteAndReadPause, &SDevice::getBetweenWriteAndReadPause,
         &SDevice::getBetweenWriteAndReadTimeout, 13, "Write/read pause change"},
        {&SDevice::setBetweenWriteAndReadTimeout, &SDevice::getBetweenWriteAndReadPause,
         &SDevice::getBetweenWriteAndReadTimeout, 13, "Write/read pause change"},
        {&SDevice::setWholeTimeout, &SDevice::getWholeTimeout, nullptr, 14, "Whole timeout change"},
        {&SDevice::setErrorRetryPause, &SDevice::getErrorRetryTimeout, nullptr, 15, "Retry pause change"},
        {&SDevice::setErrorRetryTimeout, &SDevice::getErrorRetryTimeout, nullptr, 15, "Retry pause change"},
        {&SDevice::setErrorRetryCount, &SDevice::getErrorRetryCount, nullptr, 16, "Retry count change"},
        {&SDevice::setDataPortionSize, &SDevice::getDataPortionSize, nullptr, 17, "Data portion size change"},
    };
    info.writeCommandTimeout = 11;
    info.readCommandTimeout = 12;
    info.betweenWriteAndReadPause = 13;
    info.wholeTimeout = 14;
    info.errorRetryPause = 15;
    info.errorRetryCount = 16;
    info.dataPortionSize = 17;
    std::vector<std::string> expected;
    uint32_t next = 100;
    for (const Case& c : cases) {
        // Reopening from the unchanged record puts the settings back, so the second row of a pair
        // again starts from 13 or 15 and not from the value set by the row before it. This needs
        // the close at the end of the pass, as open on an open device leaves its settings alone.
        ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
        SCOPED_TRACE(c.message);
        uint32_t value = 0;
        EXPECT_TRUE((device.*c.get)(value));
        EXPECT_EQ(value, c.before);
        EXPECT_TRUE((device.*c.set)(next));
        EXPECT_TRUE((device.*c.get)(value));
        EXPECT_EQ(value, next);
        if (c.twinGet != nullptr) {
            EXPECT_TRUE((device.*c.twinGet)(value));
            EXPECT_EQ(value, next);
        }
        expected.push_back(std::string(c.message) + ": " + std::to_string(c.before) + " -> " +
                           std::to_string(next));
        device.close();
        ++next;
    }
    std::vector<std::string> logged;
    for (const std::string& line : logLines())
        if (line.find(" change: ") != std::string::npos) logged.push_back(line.substr(line.rfind('|') + 1));
    EXPECT_EQ(logged, expected);
}

TEST_F(DeviceSettings, OpenLogsTheSettingsItTookAndTransfersLogTheirTries) {
    info.writeCommandTimeout = 1;
    info.readCommandTimeout = 2;
    info.betweenWriteAndReadPause = 3;
    info.wholeTimeout = 4000;
    info.errorRetryPause = 0;
    info.errorRetryCount = 6;
    info.dataPortionSize = 7;
    ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
    link.script(1, fake::Step{SDevicePortRes::TIMEOUT, 0});
    // The retry after the time-out reports success for 0 bytes, which ends the call as UNKNOWN
    // before the second range is reached. That is why the log below shows buffer 0 twice and no
    // buffer 1.
    link.script(1, fake::Step{SDevicePortRes::SUCCESS, 0});
    const SConstByteRange ranges[] = {{"ab", 2}, {"cdefghijk", 9}};
    uint32_t done = 0;
    EXPECT_EQ(device.writeGather(ranges, 2, done, true), SDeviceRes::UNKNOWN);
    char buffer[8];
    link.script(1, fake::Step{SDevicePortRes::ACCESS_ERROR, 0});
    // The log line for this read says 8, the bytes still wanted, although a portion is 7: the
    // message gives the remaining size, not the size of the port call.
    EXPECT_EQ(device.read(buffer, 8, done, true), SDeviceRes::ACCESS_ERROR);

    const std::string text = logText();
    EXPECT_NE(text.find("TRACE|KF_CMN_DEVICE|"), std::string::npos);
    EXPECT_NE(text.find("|Open parameters:\n  write timeout (ms): 1\n  read timeout (ms): 2\n"
                        "  pause between write and read (ms): 3\n  whole timeout (ms): 4000\n"
                        "  retry pause (ms): 0\n  retry count: 6\n  data portion size (b): 7\n"),
              std::string::npos)
        << text;
    std::vector<std::string> messages;
    for (const std::string& line : logLines())
        if (line.find("|DEVICE ") != std::string::npos) messages.push_back(line.substr(line.rfind('|') + 1));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "DEVICE WRITE: buffer = 0, remaining size = 2",
                            "DEVICE WRITE: error: TIMEOUT",
                            "DEVICE WRITE: buffer = 0, remaining size = 2",
                            "DEVICE WRITE: port didn't process data, unexpected behavior",
                            "DEVICE READ: remaining size = 8",
                            "DEVICE READ: unrecoverable error: ACCESS_ERROR",
                        }));
}

TEST(DeviceResultText, NamesOfPortAndDeviceResults) {
    const char* const shared[] = {"SUCCESS",      "UNKNOWN", "MISUSE",  "NOT_SUPPORTED",
                                  "ACCESS_ERROR", "TIMEOUT", "IO_ERROR"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(SDevicePortRes::toString(static_cast<SDevicePortRes::E>(i)), shared[i]);
        EXPECT_STREQ(SDeviceRes::toString(static_cast<SDeviceRes::E>(i)), shared[i]);
    }
    EXPECT_STREQ(SDevicePortRes::toString(SDevicePortRes::CORRUPTED), "CORRUPTED");
    EXPECT_STREQ(SDeviceRes::toString(SDeviceRes::CANCEL), "CANCEL");
    // Values on either side of the known ones give a fixed text, not a null pointer, so a stray
    // result can still be logged.
    for (int other : {8, 100, -1}) {
        EXPECT_STREQ(SDevicePortRes::toString(static_cast<SDevicePortRes::E>(other)), "UNDEFINED");
        EXPECT_STREQ(SDeviceRes::toString(static_cast<SDeviceRes::E>(other)), "UNDEFINED");
    }
}
