// An in-process scanner behind a device port: each command written takes the next scripted answer
// (or repeats the standing one), whose bytes the following reads deliver. Endpoint-zero requests take
// their own answers. Everything the host sent is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/Common/ISDevicePort.h"

namespace ksrptest {

using KestrinFramework::TKFString;
using KestrinFramework::Common::ISDeviceInfo;
using KestrinFramework::Common::ISDevicePort;
using KestrinFramework::Common::SDevicePortRes;
using KestrinFramework::Common::SStaticBuffer;

typedef std::vector<uint8_t> Bytes;

struct Answer {
    Answer(Bytes reply = Bytes(), SDevicePortRes::E write = SDevicePortRes::SUCCESS,
           SDevicePortRes::E read = SDevicePortRes::SUCCESS)
        : bytes(reply), writeResult(write), readResult(read) {}
    Bytes bytes;  // delivered by the reads after the command; a read past them is an end of stream
    SDevicePortRes::E writeResult;
    SDevicePortRes::E readResult;  // a failure here is returned by the first read
};

struct Ep0Answer {
    Ep0Answer(SDevicePortRes::E r, const std::string& reply = std::string(), int delay = 0)
        : result(r), bytes(reply.begin(), reply.end()), delayMs(delay) {}
    SDevicePortRes::E result;
    Bytes bytes;
    int delayMs;
};

struct Ep0Request {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
    uint32_t timeoutMs;
};

struct Scanner {
    std::deque<Answer> answers;
    // Used once the scripted answers are gone, when set.
    bool hasStanding = false;
    Answer standing;
    std::deque<Ep0Answer> ep0Answers;

    std::vector<Bytes> commands;  // one entry per port write
    std::vector<Ep0Request> ep0Requests;

    void answer(const Answer& a) { answers.push_back(a); }
    void always(const Answer& a) {
        standing = a;
        hasStanding = true;
    }

    // Filled by the port.
    Bytes pending;
    size_t pendingPosition = 0;
    SDevicePortRes::E pendingReadResult = SDevicePortRes::SUCCESS;
};

// Fast link settings: no retries of port time-outs, no pauses.
class ScannerDeviceInfo : public ISDeviceInfo {
public:
    explicit ScannerDeviceInfo(Scanner& scanner);
    ISDevicePort* createPort() const override;
    void deletePort(ISDevicePort* port) const override;

private:
    Scanner* m_scanner;
};

class ScannerPort : public ISDevicePort {
public:
    ScannerPort(Scanner& scanner, const ScannerDeviceInfo& info) : m_scanner(scanner), m_info(info) {}

    bool releasePort() override;
    SDevicePortRes::E open() override;
    bool isOpened() const override { return m_opened; }
    SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override;
    bool resetReadBuffer() override { return true; }
    SDevicePortRes::E requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                            uint16_t index, void* data, uint16_t length, uint32_t& done,
                                            uint32_t timeoutMs) override;
    bool close() override;
    bool getLocalIpAddress(TKFString<char>&) const override { return false; }
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>&) const override { return false; }
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>&) const override { return false; }

private:
    Scanner& m_scanner;
    const ScannerDeviceInfo& m_info;
    bool m_opened = false;
};

// Replies of the 32-byte form (A8, status, 29, message, state at 4-5) and of the 255-byte form
// (A8, status, u32 249, message, state at 7-8).
Bytes ShortReply(uint8_t status, uint8_t msg, uint16_t state = 0);
Bytes LongReply(uint8_t status, uint8_t msg, uint16_t state = 0);
void PutU16(Bytes& bytes, size_t offset, uint16_t value);
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

}  // namespace ksrptest
