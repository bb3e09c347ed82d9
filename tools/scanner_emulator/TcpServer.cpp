/*
 * Carries command packets between TCP clients and one shared device. An accept thread starts a
 * thread per connection, which loops: frame a packet, hand it to the device, write the returned
 * plan with its delay, cut or close. The waits for input check stopping_ at short intervals, which
 * is how stop() gets the threads to end. mutex_ guards the descriptor set and the thread list,
 * which the accept thread, the connection threads and stop() share. After stop() the server can be
 * started again.
 */
#include "tools/scanner_emulator/TcpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/scanner_emulator/PacketFramer.h"

namespace scanemu {

namespace {

// Longest single wait for input, and so roughly how late a waiting thread notices stopping_.
constexpr int kPollMs = 50;

// The numeric flags avoid a name lookup, which could hold up the accept loop. If the call fails,
// the initial "?" texts are there to fall back on.
std::string peerText(const sockaddr_storage& addr) {
    char host[INET6_ADDRSTRLEN] = "?";
    char serv[16] = "?";
    getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host, serv, sizeof serv,
                NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(host) + ":" + serv;
}

bool isWildcard(const sockaddr* sa) {
    if (sa->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr == htonl(INADDR_ANY);
    if (sa->sa_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, &in6addr_any,
                           sizeof in6addr_any) == 0;
    // An unknown address family counts as a wildcard, so start() refuses it.
    return true;
}

}  // namespace

bool TcpServer::start(const std::string& address, uint16_t port, std::string& error) {
    if (listenFd_ >= 0) {
        error = "already listening";
        return false;
    }
    addrinfo hints{};
    // A colon occurs only in IPv6 literals, so it is enough to choose the family.
    hints.ai_family = address.find(':') == std::string::npos ? AF_INET : AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "bad address '" + address + "': " + gai_strerror(rc);
        return false;
    }
    // Frees the address list on every return path below.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(found, freeaddrinfo);
    if (isWildcard(found->ai_addr)) {
        error = "refusing to listen on a wildcard address; give a loopback or namespace address";
        return false;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 8) != 0) {
        error = "cannot listen on " + address + ":" + service + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // With port 0 the system picks the port, so the real number has to be read back from the
    // socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listenFd_ = fd;
    stopping_ = false;
    // The accept loop reads listenFd_ and stopping_ at once, so both are set before the thread
    // starts.
    acceptThread_ = std::thread(&TcpServer::acceptLoop, this);
    return true;
}

void TcpServer::stop() {
    stopping_ = true;
    // Joining the accept thread first means that no connection can be added while the existing
    // ones are being shut down.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Wakes a thread blocked in send(), which does not poll stopping_. The descriptor stays
        // open here because its serve() thread closes it.
        for (int fd : openFds_) shutdown(fd, SHUT_RDWR);
        threads.swap(connections_);
    }
    // Joined without the lock, since each serve() takes mutex_ on its way out and would otherwise
    // deadlock with this loop.
    for (auto& t : threads) t.join();
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

void TcpServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // A timeout and a poll error both lead back to the stopping_ test.
        if (poll(&p, 1, kPollMs) <= 0) continue;
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        // Sends small writes at once instead of letting the kernel gather them, which would undo
        // one-byte split replies.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++accepted_;
        std::lock_guard<std::mutex> lock(mutex_);
        // Registered before its thread starts, so the erase in serve() cannot come before this
        // insert.
        openFds_.insert(fd);
        connections_.emplace_back(&TcpServer::serve, this, fd, peerText(addr));
    }
}

// Fills the whole buffer or returns false on stop, error or end of stream. A false result does not
// tell how many bytes had already arrived.
bool TcpServer::readExact(int fd, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (stopping_) return false;
        pollfd p{fd, POLLIN, 0};
        int rc = poll(&p, 1, kPollMs);
        if (rc < 0 && errno != EINTR) return false;
        if (rc <= 0) continue;
        ssize_t n = recv(fd, buffer + done, size - done, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool TcpServer::pause(unsigned ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeps in slices of at most 10 ms so that a long reply delay does not hold up stop().
    while (!stopping_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<unsigned>(ms, 10)));
    return !stopping_;
}

bool TcpServer::writeAll(int fd, const uint8_t* data, size_t size, bool split) {
    size_t done = 0;
    while (done < size) {
        if (stopping_) return false;
        // A split write sends one byte per call with 1 ms between them: 70 bytes take 70 calls and
        // 69 pauses.
        const size_t chunk = split ? 1 : size - done;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(fd, data + done, chunk, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
        if (split && done < size) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TcpServer::send(int fd, const ReplyPlan& plan) {
    // Tested first, so a silent plan's delay and closeAfter have no effect and the connection
    // stays open.
    if (plan.silent) return true;
    if (plan.delayMs && !pause(plan.delayMs)) return false;
    // The smaller of the two cuts wins, and both count the padding. With 70 bytes, 30 of padding
    // and shortBytes 80, the limit is 80: 70 real bytes, then 10 zeros.
    uint64_t limit = plan.totalSize();
    if (plan.shortBytes) limit = std::min(limit, *plan.shortBytes);
    if (plan.closeAfter) limit = std::min(limit, *plan.closeAfter);
    const size_t head = size_t(std::min<uint64_t>(limit, plan.bytes.size()));
    if (!writeAll(fd, plan.bytes.data(), head, plan.split)) return false;
    // One shared block is sent repeatedly, so large padding needs no buffer of its own size.
    static const std::vector<uint8_t> zeros(64 * 1024, 0);
    for (uint64_t left = limit - head; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
        if (!writeAll(fd, zeros.data(), n, plan.split)) return false;
        left -= n;
    }
    // closeAfter ends the connection even when it is larger than the reply and cut nothing.
    return !plan.closeAfter;
}

void TcpServer::serve(int fd, std::string peer) {
    const int id = device_.openConnection(peer);
    PacketFramer framer([this, fd](uint8_t* b, size_t n) { return readExact(fd, b, n); });
    std::string why = "by the host";
    for (;;) {
        std::vector<uint8_t> packet;
        std::vector<std::string> violations;
        if (!framer.next(packet, violations)) {
            if (stopping_) why = "emulator stopped";
            // Framing that ended the connection has no packet for handle(), so its first violation
            // is recorded directly.
            if (!violations.empty()) device_.recordViolation(id, violations.front());
            break;
        }
        const ReplyPlan plan = device_.handle(id, packet, std::move(violations));
        if (!send(fd, plan)) {
            why = plan.closeAfter ? "by the emulator (fault)"
                  : stopping_     ? "emulator stopped"
                                  : "write failed";
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Erased before close(): once closed, the number can be given to a new connection, and
        // stop() could shut down the wrong one.
        openFds_.erase(fd);
    }
    close(fd);
    device_.closeConnection(id, why);
    // Counted last, so a connection seen as finished is already closed in the device too.
    ++finished_;
}

}  // namespace scanemu
