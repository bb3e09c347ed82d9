/*
 * Runs an emulated scanner on one thread that takes connections in turn. The first job goes to the
 * device and each command is stored on m_tape with its reply. After startReplay, later connections
 * are answered from the tape, as long as they send the same commands in the same order.
 */
#include "ReplayScanner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tools/scanner_emulator/PacketFramer.h"

namespace {

bool SendAll(int fd, const uint8_t* data, size_t size) {
    while (size != 0) {
        // send may take only part of the data, and MSG_NOSIGNAL turns a closed peer into an error
        // return instead of a SIGPIPE.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

int ListenOnLoopback(uint16_t& port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(at);
    // Port 0 in the address lets the system pick a free one, which getsockname then reads back.
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        std::perror("listener");
        std::exit(2);
    }
    port = ntohs(at.sin_port);
    return listener;
}

ReplayScanner::ReplayScanner(const scanemu::EmulatorConfig& config)
    : m_device(config, m_log), m_listener(ListenOnLoopback(m_port)) {
    // Started last, when the members serve uses are ready.
    m_thread = std::thread([this] { serve(); });
}

ReplayScanner::~ReplayScanner() {
    m_stop = true;
    // serve checks the flag between connections and at least every 50 ms while idle, but a running
    // talk must end first. The listener is closed only after the join, as the thread polls it.
    m_thread.join();
    close(m_listener);
}

std::vector<std::vector<uint8_t>> ReplayScanner::blocks() const {
    std::vector<std::vector<uint8_t>> out;
    // Byte 2 of a command is its code. The tape has no lock, so call this once the recording job
    // is over.
    for (const Exchange& e : m_tape)
        if (e.command.size() >= 3 && e.command[2] == 0x29) out.push_back(e.reply);
    return out;
}

void ReplayScanner::serve() {
    while (!m_stop) {
        pollfd p = {m_listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(m_listener, nullptr, nullptr);
        if (fd < 0) continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        talk(fd);
        close(fd);
    }
}

void ReplayScanner::talk(int fd) {
    scanemu::PacketFramer framer([fd](uint8_t* buffer, size_t size) {
        while (size != 0) {
            const ssize_t n = recv(fd, buffer, size, 0);
            if (n <= 0) return false;
            buffer += n;
            size -= size_t(n);
        }
        return true;
    });
    // Read once per connection, so startReplay does not switch a job halfway.
    const bool replay = m_replay;
    const int connection = replay ? 0 : m_device.openConnection("bench");
    size_t next = 0;
    std::vector<uint8_t> packet;
    std::vector<std::string> violations;
    while (framer.next(packet, violations)) {
        if (replay) {
            // The whole command must match byte for byte; a different or surplus one sets
            // m_diverged and drops the connection.
            if (next >= m_tape.size() || m_tape[next].command != packet) {
                m_diverged = true;
                return;
            }
            if (!SendAll(fd, m_tape[next].reply.data(), m_tape[next].reply.size())) return;
            ++next;
            continue;
        }
        scanemu::ReplyPlan plan = m_device.handle(connection, packet, violations);
        Exchange e;
        e.command = packet;
        e.reply = plan.bytes;
        // Writes out the zeros the plan only counts: 10 bytes with a padding of 6 are stored as
        // 16, so replay sends the full length.
        e.reply.resize(plan.bytes.size() + plan.zeroPadding, 0);
        m_tape.push_back(e);
        if (!SendAll(fd, m_tape.back().reply.data(), m_tape.back().reply.size())) return;
        violations.clear();
    }
    if (!replay) m_device.closeConnection(connection, "bench");
}
