// Power-save wake-up over a scripted control endpoint, and the reply signs of both detectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/SEP0SupportDetector.h"
#include "Cmn/Common/SMpsModeDetector.h"
#include "DeviceTestSupport.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;
using fake::Kind;
using fake::Step;

namespace {

// Keeps the parameters of each call and can refuse at a chosen one. With refuseAt 2, the first
// call returns true and the second false; with 0 it never refuses.
class RecordingCancelCallback : public ISCallback {
public:
    explicit RecordingCancelCallback(size_t refuseAt = 0) : m_refuseAt(refuseAt) {}
    bool execute(const Parameters& parameters) override {
        calls.push_back(parameters);
        // The current call is already in the list, so size() is its number counted from 1.
        return m_refuseAt == 0 || calls.size() < m_refuseAt;
    }

    std::vector<Parameters> calls;

private:
    size_t m_refuseAt;
};

// Opens a device on a scripted link with logging at TRACE, so a test can check the result, the
// requests sent and the messages logged. The link is declared first and so destroyed last, because
// the ports made through info keep a reference to it.
class WakeUp : public LogFileFixture {
protected:
    WakeUp() : info(link), detector(device, 0xC1, 0x99, 0, 0) {
        // With no retries in the device, one send of the detector is one request at the port,
        // which keeps the counts in the tests simple. The info must be set before SetUp opens the
        // device with it.
        info.errorRetryPause = 0;
        info.errorRetryCount = 0;
    }
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
    }

    // The messages of the wake-up, as logged under its own source name.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string& line : logLines())
            if (line.find("|KF_CMN_DEVICE|Cmn/Common/SMpsModeDetector|") != std::string::npos)
                out.push_back(line.substr(line.rfind('|') + 1));
        return out;
    }

    fake::Link link;
    fake::FakeDeviceInfo info;
    SDevice device;
    SMpsModeDetector detector;
};

const char kSending[] = "[INFO] SMpsModeDetector::wakeUP: sending MPS WAKE command";
const char kAgain[] = "[INFO] SMpsModeDetector::wakeUP: response timeout, trying again";

}  // namespace

// None of these answers is a time-out, so each wake-up ends after a single send and the callback
// is never asked. The log is compared once at the end, over the six cases in order, which also
// shows that no case logs an extra message.
TEST_F(WakeUp, RepliesDecideTheResult) {
    struct Case {
        SDevicePortRes::E port;
        std::string reply;
        SDeviceRes::E result;
        const char* message;  // after the send, if any
    };
    const Case cases[] = {
        {SDevicePortRes::SUCCESS, "WAKE-UP!", SDeviceRes::SUCCESS, "[SUCCESS] SMpsModeDetector::wakeUP"},
        {SDevicePortRes::SUCCESS, "MPS-MODE", SDeviceRes::UNKNOWN,
         "[ERROR] SMpsModeDetector::wakeUP: bad response"},
        {SDevicePortRes::SUCCESS, "WAKE-UP", SDeviceRes::UNKNOWN,
         "[ERROR] SMpsModeDetector::wakeUP: bad response size: 7 insteadd of 8"},
        {SDevicePortRes::SUCCESS, "", SDeviceRes::UNKNOWN,
         "[ERROR] SMpsModeDetector::wakeUP: bad response size: 0 insteadd of 8"},
        {SDevicePortRes::NOT_SUPPORTED, "", SDeviceRes::NOT_SUPPORTED, nullptr},
        {SDevicePortRes::IO_ERROR, "", SDeviceRes::IO_ERROR, nullptr},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The reply's length sets the number of bytes received, not the count of -1: "WAKE-UP"
        // yields 7, which is reported as a bad size before its content matters.
        link.script(1, Step{c.port, -1, 0, c.reply});
        RecordingCancelCallback callback;
        EXPECT_EQ(detector.wakeUP(callback), c.result);
        EXPECT_TRUE(callback.calls.empty());
        expected.push_back(kSending);
        if (c.message != nullptr) expected.push_back(c.message);
    }
    EXPECT_EQ(messages(), expected);
    // Even the IO_ERROR case leaves the device open.
    EXPECT_TRUE(device.isOpened());

    const auto requests = link.callsOf(Kind::EP0);
    ASSERT_EQ(requests.size(), 6u);
    for (const fake::Call& call : requests) {
        EXPECT_EQ(call.requestType, 0xC1);
        EXPECT_EQ(call.request, 0x99);
        EXPECT_EQ(call.value, 0);
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.size, 8u);
        // The size is the length of the awaited reply, and 1000 ms is the limit for one send, not
        // for the whole wake-up.
        EXPECT_EQ(call.timeoutMs, 1000u);
    }
}

TEST_F(WakeUp, ThreeTimedOutSendsAskTheCallbackEachTimeAndGiveUp) {
    // More steps than the three sends need: a fourth send would time out as well and show up in
    // the request count, instead of meeting the default SUCCESS answer.
    link.script(10, Step{SDevicePortRes::TIMEOUT, 0, 5});
    RecordingCancelCallback callback;
    EXPECT_EQ(detector.wakeUP(callback), SDeviceRes::TIMEOUT);
    EXPECT_EQ(link.callsOf(Kind::EP0).size(), 3u);
    ASSERT_EQ(callback.calls.size(), 3u);
    uint64_t previous = 0;
    for (const ISCallback::Parameters& p : callback.calls) {
        EXPECT_EQ(p.kind, 0u);
        EXPECT_EQ(p.timeout, p.elapsed);
        // The elapsed time runs on over the sends and does not start again at each one.
        EXPECT_GE(p.elapsed, previous);
        previous = p.elapsed;
    }
    EXPECT_GE(previous, 14u);  // three sends of 5 ms each
    EXPECT_EQ(messages(), (std::vector<std::string>{kSending, kAgain, kSending, kAgain, kSending, kAgain,
                                                    "[ERROR] SMpsModeDetector::wakeUP: response timeout"}));
}

TEST_F(WakeUp, DevicesOwnRetriesRunInsideEachSend) {
    device.setErrorRetryCount(1);
    link.script(10, Step{SDevicePortRes::TIMEOUT, 0});
    SEmptyCallback callback;
    EXPECT_EQ(detector.wakeUP(callback), SDeviceRes::TIMEOUT);
    // The detector sends 3 times and the device tries each send 1 + 1 times, which gives 6
    // requests.
    EXPECT_EQ(link.callsOf(Kind::EP0).size(), 6u);
}

TEST_F(WakeUp, TimeoutThenAwakeSucceedsOnTheSecondSend) {
    link.script(1, Step{SDevicePortRes::TIMEOUT, 0});
    link.script(1, Step{SDevicePortRes::SUCCESS, -1, 0, "WAKE-UP!"});
    SEmptyCallback callback;
    EXPECT_EQ(detector.wakeUP(callback), SDeviceRes::SUCCESS);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{kSending, kAgain, kSending, "[SUCCESS] SMpsModeDetector::wakeUP"}));
}

TEST_F(WakeUp, CallbackRefusalAfterATimeoutCancels) {
    link.script(10, Step{SDevicePortRes::TIMEOUT, 0});
    // The first time-out is accepted and leads to a second send; the refusal comes after that one,
    // so two requests are made and the result is CANCEL, not TIMEOUT.
    RecordingCancelCallback callback(2);
    EXPECT_EQ(detector.wakeUP(callback), SDeviceRes::CANCEL);
    EXPECT_EQ(link.callsOf(Kind::EP0).size(), 2u);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{kSending, kAgain, kSending,
                                        "[INFO] SMpsModeDetector::wakeUP: response timeout, user canceled"}));
    EXPECT_TRUE(device.isOpened());
}

TEST_F(WakeUp, ClosedDeviceIsMisuse) {
    device.close();
    SEmptyCallback callback;
    EXPECT_EQ(detector.wakeUP(callback), SDeviceRes::MISUSE);
}

// A sign must match in length, content and letter case, so a longer reply that begins with the
// sign is not one. A length of 0, with or without a pointer, counts as unsupported but not as
// power-save mode.
TEST(ReplySigns, PowerSaveAndUnsupportedSigns) {
    struct Case {
        const char* data;
        unsigned long length;
        bool mpsMode;
        bool unsupported;
    };
    const Case cases[] = {
        {"MPS-MODE", 8, true, false},  {"MPS-MODEX", 9, false, false}, {"MPS-MOD", 7, false, false},
        {"mps-mode", 8, false, false}, {"NOTSPPRT", 8, false, true},   {"NOTSPPRTX", 9, false, false},
        {"NOTSPPR", 7, false, false},  {"WAKE-UP!", 8, false, false},  {"", 0, false, true},
        {nullptr, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data != nullptr ? c.data : "(null)");
        EXPECT_EQ(SMpsModeDetector::IsMpsModeSign(c.data, c.length), c.mpsMode);
        EXPECT_EQ(SEP0SupportDetector::IsEP0UnsupportedSign(c.data, c.length), c.unsupported);
    }
    EXPECT_EQ(SMpsModeDetector::MpsModeSignLength(), 8u);
    EXPECT_EQ(SEP0SupportDetector::EP0UnsupportedSignLength(), 8u);
}
