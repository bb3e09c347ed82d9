// tcp_bench: SDevice::read in 64 KiB portions over the TCP port on 127.0.0.1 against a bare recv loop
// into the same buffer, in one run, with logging off. A peer thread streams bytes as fast as the
// connection takes them. Exits 1 when the device object reaches less than 95% of the bare throughput.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"

using namespace KestrinFramework;

namespace {

const uint32_t kPortion = 64 * 1024;
const uint64_t kBytesPerRun = 128ull << 20;
const int kRuns = 31;

// Streams bytes to every connection it accepts until the reader hangs up.
class Streamer {
public:
    Streamer() : m_listener(socket(AF_INET, SOCK_STREAM, 0)), m_port(0) {
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(at);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            std::perror("listener");
            std::exit(2);
        }
        m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~Streamer() {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    void serve() {
        std::vector<char> chunk(256 * 1024, 'x');
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) return;
            while (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
            }
            close(fd);
        }
    }
    int m_listener;
    uint16_t m_port;
    std::thread m_thread;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BareRun(uint16_t port, std::vector<unsigned char>& buffer, int flags) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    while (total < kBytesPerRun) {
        // Whole portions, as the device object reads them.
        uint32_t done = 0;
        while (done < kPortion) {
            const ssize_t n = recv(fd, buffer.data() + done, kPortion - done, flags);
            if (n <= 0) {
                std::perror("recv");
                std::exit(2);
            }
            done += static_cast<uint32_t>(n);
        }
        total += done;
    }
    const double seconds = Seconds(start);
    close(fd);
    return total / seconds / 1e6;
}

double DeviceRun(uint16_t port, std::vector<unsigned char>& buffer) {
    Common::Net::STCPDeviceInfo info;
    info.ipAddress = "127.0.0.1";
    info.port = port;
    info.dataPortionSize = kPortion;
    Common::SDevice device;
    if (device.open(info) != Common::SDeviceRes::SUCCESS) {
        std::fprintf(stderr, "device open failed\n");
        std::exit(2);
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    while (total < kBytesPerRun) {
        uint32_t done = 0;
        if (device.read(buffer.data(), kPortion, done, true) != Common::SDeviceRes::SUCCESS ||
            done != kPortion) {
            std::fprintf(stderr, "device read failed\n");
            std::exit(2);
        }
        total += done;
    }
    const double seconds = Seconds(start);
    device.close();
    return total / seconds / 1e6;
}

}  // namespace

int main() {
    Logger::SLoggerData off;
    off.setProperty("log4cplus.rootLogger", "OFF");
    Logger::SLogger::Configure(off);

    Streamer streamer;
    std::vector<unsigned char> buffer(kPortion);
    double bare = 0, waitAll = 0, device = 0;
    // Alternating runs, best of each, so that all see the same machine load.
    for (int run = 0; run < kRuns; ++run) {
        bare = std::max(bare, BareRun(streamer.port(), buffer, 0));
        waitAll = std::max(waitAll, BareRun(streamer.port(), buffer, MSG_WAITALL));
        device = std::max(device, DeviceRun(streamer.port(), buffer));
    }
    // The goal is judged against the faster of the two bare loops.
    const double ratio = device / std::max(bare, waitAll);
    std::printf("bare recv loop     %8.0f MB/s\n", bare);
    std::printf("bare MSG_WAITALL   %8.0f MB/s\n", waitAll);
    std::printf("SDevice::read      %8.0f MB/s\n", device);
    std::printf("ratio              %8.1f %% (goal: at least 95 %%)\n", ratio * 100);
    return ratio >= 0.95 ? 0 : 1;
}
