// A scripted device port for testing the device layer: every call is recorded (kind, size, time-out,
// time) and answered from a script of steps; without a step, a call moves everything it is asked.
// Written bytes are collected and read bytes come from one incoming stream, so a transfer that sends
// a byte twice or overwrites one shows in the data.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/Common/ISDevicePort.h"

namespace fake {

using KestrinFramework::TKFString;
using KestrinFramework::Common::ISDeviceInfo;
using KestrinFramework::Common::ISDevicePort;
using KestrinFramework::Common::SDevicePortRes;
using KestrinFramework::Common::SStaticBuffer;

enum class Kind { OPEN, WRITE, READ, EP0, CLOSE, RELEASE, RESET };

struct Call {
    Kind kind;
    int port;  // which port of the link (1 for the first one made)
    uint32_t size;
    uint32_t timeoutMs;
    double atMs;  // since the link was made
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

// The answer to one data call: its result, and how many bytes it moves (all asked when negative).
// For endpoint zero the reply bytes are `reply`.
struct Step {
    Step(SDevicePortRes::E r, long n = -1, int delay = 0, const std::string& bytes = std::string())
        : result(r), count(n), delayMs(delay), reply(bytes) {}

    SDevicePortRes::E result;
    long count;
    int delayMs;
    std::string reply;
};

// What all ports made for one test share: the script, the record of calls and the data.
struct Link {
    Link();

    std::vector<Call> calls;
    std::deque<Step> steps;
    SDevicePortRes::E openResult = SDevicePortRes::SUCCESS;
    bool portSaysOpen = true;
    bool closeResult = true;
    bool releaseResult = true;
    std::string written;
    std::string incoming;
    size_t readPosition = 0;
    int portsMade = 0;
    int portsAlive = 0;

    // Pushes n steps of the same answer.
    void script(int n, const Step& step);
    std::vector<Call> callsOf(Kind kind) const;
    double nowMs() const;

    std::chrono::steady_clock::time_point start;
};

// A record whose ports play the link's script.
class FakeDeviceInfo : public ISDeviceInfo {
public:
    explicit FakeDeviceInfo(Link& link) : m_link(&link) {}

    ISDevicePort* createPort() const override;
    void deletePort(ISDevicePort* port) const override;
    ISDeviceInfo* clone() const override { return new FakeDeviceInfo(*this); }

private:
    Link* m_link;
};

class FakeDevicePort : public ISDevicePort {
public:
    FakeDevicePort(Link& link, const FakeDeviceInfo& info, int number);
    ~FakeDevicePort() override;

    bool releasePort() override;
    SDevicePortRes::E open() override;
    bool isOpened() const override { return m_opened && m_link.portSaysOpen; }
    SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    bool resetReadBuffer() override;
    SDevicePortRes::E requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                            uint16_t index, void* data, uint16_t length, uint32_t& done,
                                            uint32_t timeoutMs) override;
    bool close() override;
    bool getLocalIpAddress(TKFString<char>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const override;
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const override;

private:
    void record(Kind kind, uint32_t size, uint32_t timeoutMs);
    // The next step, or the default answer that moves everything.
    Step next();
    uint32_t countOf(const Step& step, uint32_t size) const;

    Link& m_link;
    FakeDeviceInfo m_info;
    int m_number;
    bool m_opened;
};

}  // namespace fake
