// A plain TCP client that speaks bytes, for checking the emulator without any host code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emutest {

class RawClient {
public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connect(const std::string& address, uint16_t port);
    bool send(const std::vector<uint8_t>& bytes);
    // Exactly n bytes within the time-out; fewer on time-out or end of stream.
    std::vector<uint8_t> receive(size_t n, int timeoutMs = 2000);
    // True when the peer closed the connection (within the time-out, nothing else arriving).
    bool closedByPeer(int timeoutMs = 2000);
    std::vector<uint8_t> exchange(const std::vector<uint8_t>& command, size_t replySize);
    void close();

private:
    int fd_ = -1;
};

// 1B A8 code length, then zeros up to the command's total size.
std::vector<uint8_t> command(uint8_t code, size_t total = 4);
uint32_t be32(const std::vector<uint8_t>& b, size_t at);
uint16_t be16(const std::vector<uint8_t>& b, size_t at);

}  // namespace emutest
