/*
 * Sends raw command bytes over one blocking TCP socket and collects replies under a deadline. The
 * socket lives in fd_, where -1 means none; connect must succeed before the other calls, and the
 * destructor closes it. Failures show up as false or as a short result, so callers check sizes.
 */
#include "emulator/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace emutest {

RawClient::~RawClient() {
    close();
}

bool RawClient::connect(const std::string& address, uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (fd_ < 0 || inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return false;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool RawClient::send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would kill the test.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::vector<uint8_t> RawClient::receive(size_t n, int timeoutMs) {
    std::vector<uint8_t> out;
    out.reserve(n);
    // One deadline covers the whole reply: if the first part takes 1500 of 2000 ms, the rest has
    // 500 ms left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buffer[65536];
    while (out.size() < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) break;
        // Asking for no more than is missing leaves later bytes in the socket for the next
        // receive.
        size_t want = n - out.size();
        ssize_t got = recv(fd_, buffer, want < sizeof buffer ? want : sizeof buffer, 0);
        if (got <= 0) break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

bool RawClient::closedByPeer(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    uint8_t b;
    // Only an orderly end of stream reads as 0; a waiting byte is consumed and gives false, as
    // does a reset.
    return recv(fd_, &b, 1, 0) == 0;
}

std::vector<uint8_t> RawClient::exchange(const std::vector<uint8_t>& cmd, size_t replySize) {
    if (!send(cmd)) return {};
    return receive(replySize);
}

void RawClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::vector<uint8_t> command(uint8_t code, size_t total) {
    std::vector<uint8_t> c(total, 0);
    c[0] = 0x1B;
    c[1] = 0xA8;
    c[2] = code;
    // Totals other than 255 and 25 get 0 here. The total must be at least 4, since these four
    // bytes are written unchecked.
    c[3] = total == 255 ? 0xFB : total == 25 ? 0x13 : 0x00;
    return c;
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    // The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int,
    // would not fit.
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint16_t be16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t((b[at] << 8) | b[at + 1]);
}

}  // namespace emutest
