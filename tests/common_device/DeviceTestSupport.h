// Shared pieces of the device tests: a device opened on a scripted port with fast settings, and a
// progress callback that records its calls and can cancel.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Common/ISDeviceCallback.h"
#include "Cmn/Common/SDevice.h"
#include "FakeDevicePort.h"

struct ProgressCall {
    KestrinFramework::Common::SDevicePortRes::E lastResult;
    uint32_t done;
    uint32_t total;
    uint32_t elapsedMs;
    uint32_t wholeTimeoutMs;
};

// Records every call; answers false from call number `cancelAt` (1-based) on, never when it is 0.
class RecordingCallback : public KestrinFramework::Common::ISDeviceCallback {
public:
    explicit RecordingCallback(size_t cancelAt = 0) : m_cancelAt(cancelAt) {}
    bool operator()(KestrinFramework::Common::SDevicePortRes::E lastResult, uint32_t done, uint32_t total,
                    uint32_t elapsedMs, uint32_t wholeTimeoutMs) override {
        calls.push_back({lastResult, done, total, elapsedMs, wholeTimeoutMs});
        return m_cancelAt == 0 || calls.size() < m_cancelAt;
    }

    std::vector<ProgressCall> calls;

private:
    size_t m_cancelAt;
};

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() : info(link) {
        // No pauses, so retries cost no time; tests that time things set their own.
        info.errorRetryPause = 0;
    }

    void openDevice() { ASSERT_EQ(device.open(info), KestrinFramework::Common::SDeviceRes::SUCCESS); }

    std::string incomingPrefix(size_t n) const { return link.incoming.substr(0, n); }

    fake::Link link;
    fake::FakeDeviceInfo info;
    KestrinFramework::Common::SDevice device;
};
