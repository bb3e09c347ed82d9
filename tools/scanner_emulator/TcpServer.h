// The emulator's TCP side: listens on one address, serves each connection on its own thread and
// writes the reply plans of the ScannerDevice, transport faults included.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/scanner_emulator/ScannerDevice.h"

namespace scanemu {

class TcpServer {
public:
    explicit TcpServer(ScannerDevice& device) : device_(device) {}
    ~TcpServer() { stop(); }
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Numeric IPv4 or IPv6 address; port 0 picks a free one. Wildcard addresses are refused.
    bool start(const std::string& address, uint16_t port, std::string& error);
    void stop();
    uint16_t port() const { return port_; }
    // Connections accepted so far; connections that have ended.
    unsigned accepted() const { return accepted_.load(); }
    unsigned finished() const { return finished_.load(); }

private:
    void acceptLoop();
    void serve(int fd, std::string peer);
    bool readExact(int fd, uint8_t* buffer, size_t size);
    // false when the connection is to end (closed by a fault, a failed write or stop).
    bool send(int fd, const ReplyPlan& plan);
    bool writeAll(int fd, const uint8_t* data, size_t size, bool split);
    bool pause(unsigned ms);

    ScannerDevice& device_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> accepted_{0};
    std::atomic<unsigned> finished_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::set<int> openFds_;
};

}  // namespace scanemu
