// The emulated scanner behind a TCP listener on 127.0.0.1 that records its replies on the first job
// and plays them back on the following ones, so that the emulator's encoders stay out of the timing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tools/scanner_emulator/CommandLog.h"
#include "tools/scanner_emulator/EmulatorConfig.h"
#include "tools/scanner_emulator/ScannerDevice.h"

// A listening TCP socket on 127.0.0.1 with a free port; exits the program when there is none.
int ListenOnLoopback(uint16_t& port);

class ReplayScanner {
public:
    explicit ReplayScanner(const scanemu::EmulatorConfig& config);
    ~ReplayScanner();

    uint16_t port() const { return m_port; }
    // After the first job: every later connection gets the recorded replies.
    void startReplay() { m_replay = true; }
    bool diverged() const { return m_diverged; }
    // The READ IMAGE replies of the recorded job, in order: the image blocks as they were sent.
    std::vector<std::vector<uint8_t>> blocks() const;

    struct Exchange {
        std::vector<uint8_t> command;
        std::vector<uint8_t> reply;
    };
    // Every command of the recorded job with its reply, in order.
    const std::vector<Exchange>& tape() const { return m_tape; }

private:
    void serve();
    void talk(int fd);

    scanemu::CommandLog m_log;
    scanemu::ScannerDevice m_device;
    std::vector<Exchange> m_tape;
    std::atomic<bool> m_replay{false};
    std::atomic<bool> m_diverged{false};
    std::atomic<bool> m_stop{false};
    uint16_t m_port;  // before the listener, which sets it
    int m_listener;
    std::thread m_thread;
};
