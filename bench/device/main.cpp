// device_bench: the device object's cost per read over a port that copies from memory, for reads of
// 1, 32, 1024 and 65536 bytes, with logging off and with the device logger at trace level (messages
// formatted and handed to an appender that drops them). Prints ns per call: the device read, the bare
// port read, and the difference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/SDevice.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

// Sizes both the port's source block and the buffer in main, so it must not be less than the
// largest size measured.
const uint32_t kLargest = 65536;

// Serves every read from one block of memory.
class MemoryPort : public ISDevicePort {
public:
    // Keeps a reference to info, which must therefore outlive the port.
    explicit MemoryPort(const ISDeviceInfo& info) : m_info(info), m_source(kLargest, 0x5a) {}
    bool releasePort() override {
        // The result is kept in a local because deletePort destroys this object; no member may be
        // touched after it.
        const bool closed = close();
        m_info.deletePort(this);
        return closed;
    }
    SDevicePortRes::E open() override {
        m_open = true;
        return SDevicePortRes::SUCCESS;
    }
    bool isOpened() const override { return m_open; }
    SDevicePortRes::E write(const void*, uint32_t size, uint32_t& done, uint32_t) override {
        done = size;
        return SDevicePortRes::SUCCESS;
    }
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t) override {
        // A request above kLargest is cut to the block's size and reported as a shorter read,
        // which keeps memcpy inside m_source.
        done = std::min(size, kLargest);
        std::memcpy(data, m_source.data(), done);
        return SDevicePortRes::SUCCESS;
    }
    bool resetReadBuffer() override { return true; }
    SDevicePortRes::E requestOnEndpointZero(uint8_t, uint8_t, uint16_t, uint16_t, void*, uint16_t,
                                            uint32_t& done, uint32_t) override {
        done = 0;
        return SDevicePortRes::NOT_SUPPORTED;
    }
    bool close() override {
        m_open = false;
        return true;
    }
    bool getLocalIpAddress(TKFString<char>&) const override { return false; }
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>&) const override { return false; }
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>&) const override { return false; }

private:
    const ISDeviceInfo& m_info;
    std::vector<unsigned char> m_source;
    bool m_open = false;
};

// Creates ports with new and takes them back with delete, so only a port from createPort may reach
// deletePort.
class MemoryInfo : public ISDeviceInfo {
public:
    ISDevicePort* createPort() const override { return new MemoryPort(*this); }
    void deletePort(ISDevicePort* port) const override { delete port; }
};

void ConfigureLogging(const char* rootLevel) {
    Logger::SLoggerData data;
    // The value is a level followed by appender names; the N in it must match the appender defined
    // on the next line.
    data.setProperty(TKFString<char>("log4cplus.rootLogger"), TKFString<char>(rootLevel));
    data.setProperty(TKFString<char>("log4cplus.appender.N"), TKFString<char>("log4cplus::NullAppender"));
    Logger::SLogger::Configure(data);
}

// Best of five runs, in nanoseconds per call.
template <class Fn>
double NanosPerCall(long calls, Fn fn) {
    // Larger than any real timing, so the first run replaces it.
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) fn();
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        // The smallest run is kept because interruptions only add time. A run of 200000 calls that
        // takes 10 ms counts as 50 ns per call. The loop's own cost is included, for the device
        // and the bare port alike.
        best = std::min(best, spent.count() / calls);
    }
    return best;
}

}  // namespace

int main() {
    // Declared before device and bare, so it is destroyed after both of them.
    MemoryInfo info;
    SDevice device;
    if (device.open(info) != SDeviceRes::SUCCESS) {
        std::fprintf(stderr, "device_bench: the memory port did not open\n");
        return 1;
    }
    // Lives on the stack, so releasePort must not be called on it: that would delete it.
    MemoryPort bare(info);
    bare.open();
    std::vector<unsigned char> buffer(kLargest);
    // Stays false after the first failure, and the && in the timed calls then skips further reads.
    // Later figures would mean nothing, so the program ends with status 1.
    bool allRead = true;

    std::printf("%-10s %8s %12s %12s %12s\n", "logging", "bytes", "device ns", "port ns", "overhead ns");
    const struct {
        const char* name;
        const char* root;
    } modes[] = {{"off", "OFF, N"}, {"trace", "TRACE, N"}};
    for (const auto& mode : modes) {
        ConfigureLogging(mode.root);
        for (uint32_t size : {1u, 32u, 1024u, 65536u}) {
            // The large size gets fewer calls because copying dominates it: 20000 reads of 65536
            // bytes already move about 1.3 GB per run.
            const long calls = size >= 65536 ? 20000 : 200000;
            const double viaDevice = NanosPerCall(calls, [&] {
                uint32_t done = 0;
                allRead = allRead && device.read(buffer.data(), size, done, true) == SDeviceRes::SUCCESS &&
                          done == size;
            });
            // The same read without the device object, as the baseline; MemoryPort ignores the
            // last argument.
            const double viaPort = NanosPerCall(calls, [&] {
                uint32_t done = 0;
                allRead = allRead && bare.read(buffer.data(), size, done, 5000) == SDevicePortRes::SUCCESS;
            });
            // The difference can come out slightly negative when the two timings are close, since
            // each is measured separately.
            std::printf("%-10s %8u %12.1f %12.1f %12.1f\n", mode.name, size, viaDevice, viaPort,
                        viaDevice - viaPort);
        }
    }
    if (!allRead) {
        std::fprintf(stderr, "device_bench: a read failed\n");
        return 1;
    }
    return 0;
}
