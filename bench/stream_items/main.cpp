// stream_bench: each stream item on a 600 dpi A4 page (grey and colour), in MB of output per second,
// beside memcpy of the same bytes in the same run; the front end reads 32 KiB at a time, as scanimage
// does. Goals: the Cutter at scale 1 and the Trimmer within 3x memcpy's time; the Turner's spool and
// serve within 4x memcpy plus the file system's own write and read of the page; each item's peak heap
// at most two blocks (256 of its lines). Each figure is the median of the runs. Logging is off.
// Exits 1 when a goal is missed.
//   stream_bench [-r runs]
//
// Passes over the data: the Cutter copies each block once into its line buffer (fitting and the
// colour swap in the same pass) and once out to the caller; the Trimmer lets the source fill its input
// buffer and copies each window line once to the caller; the Turner copies the page into its block
// buffer, writes it to the file, reads each block back and rotates it straight into the caller's
// buffer.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "HeapCounter.h"
#include "backend/cutter.h"
#include "backend/trimmer.h"
#include "backend/turner.h"

using namespace SANEBackendVREX;
typedef std::chrono::steady_clock Clock;

namespace {

const unsigned long kWidth = 4960, kHeight = 7016;  // A4 at 600 dpi
const size_t kRead = 32768;
int g_runs = 5;

// One page in memory, handed out as the device object would.
class MemorySource : public StreamImageProcItem {
public:
    MemorySource(const std::vector<unsigned char>& page, unsigned long width, unsigned long height,
                 unsigned bits, unsigned long pageNumber)
        : page_(page), width_(width), height_(height), bits_(bits), number_(pageNumber) {}
    unsigned long width() const override { return width_; }
    unsigned long height() const override { return height_; }
    unsigned long bytesPerLine() const override { return width_ * bits_ / 8; }
    unsigned long bitsPerPixel() const override { return bits_; }
    unsigned long pageNumber() const override { return number_; }
    StreamStatus startPage() override {
        pos_ = 0;
        return ssData;
    }
    StreamStatus read(unsigned char* buf, size_t max, size_t& len) override {
        len = std::min(max, page_.size() - pos_);
        if (len == 0) return ssEnd;
        std::memcpy(buf, page_.data() + pos_, len);
        pos_ += len;
        return ssData;
    }

private:
    const std::vector<unsigned char>& page_;
    unsigned long width_, height_;
    unsigned bits_;
    unsigned long number_;
    size_t pos_ = 0;
};

double Seconds(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < g_runs; ++i) {
        const Clock::time_point t0 = Clock::now();
        run();
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Reads an item to the page's end into `out`, 32 KiB a call.
void Drain(StreamImageProcItem& item, std::vector<unsigned char>& out) {
    size_t pos = 0, len = 0;
    while (item.read(out.data() + pos, std::min(kRead, out.size() - pos), len) == ssData) pos += len;
}

struct Result {
    bool ok = true;
    void goal(const char* what, double value, double limit) {
        const bool pass = value <= limit;
        ok = ok && pass;
        std::printf("    %-44s %7.2f (goal <= %.2f) %s\n", what, value, limit, pass ? "pass" : "MISSED");
    }
};

void Bench(const char* name, unsigned bits, Result& result) {
    const unsigned long bpl = kWidth * bits / 8;
    const size_t bytes = bpl * kHeight;
    const double mb = static_cast<double>(bytes) / 1e6;
    std::vector<unsigned char> page(bytes), out(bytes);
    for (size_t i = 0; i < bytes; ++i) page[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    const double block = 256.0 * static_cast<double>(bpl);
    std::printf("%s: %lu x %lu, %.1f MB\n", name, kWidth, kHeight, mb);

    const double copy = Seconds([&] { std::memcpy(out.data(), page.data(), bytes); });
    std::printf("  memcpy                 %8.0f MB/s\n", mb / copy);

    // The Cutter as the session drives it: blocks of 256 lines, output taken 32 KiB at a time.
    auto cutter = [&](int scale) {
        std::vector<unsigned char> scaled(bytes * scale * scale);
        int64_t peak = 0;
        const double t = Seconds([&] {
            const int64_t base = LiveHeapBytes();
            ResetHeapPeak();
            Cutter c(bpl * scale, kWidth, static_cast<int>(bits), scale, scale, 0xFF, bits == 24);
            size_t pos = 0;
            for (unsigned long y = 0; y < kHeight; y += 256) {
                c.setRealBytesPerLine(bpl);
                const unsigned long lines = std::min(256ul, kHeight - y);
                for (unsigned long used = 0; used < lines;) {
                    used += c.apply(page.data() + (y + used) * bpl, lines - used);
                    while (c.hasData())
                        pos += c.getData(scaled.data() + pos, std::min(kRead, scaled.size() - pos));
                }
            }
            while (c.finish())
                while (c.hasData())
                    pos += c.getData(scaled.data() + pos, std::min(kRead, scaled.size() - pos));
            peak = PeakHeapBytes() - base;
        });
        std::printf(
            "  Cutter %dx%d             %8.0f MB/s of output, %.2f x memcpy of its output, peak %.2f "
            "blocks\n",
            scale, scale, mb * scale * scale / t, t / (copy * scale * scale), peak / (block * scale * scale));
        return std::make_pair(t, peak);
    };
    const auto c1 = cutter(1);
    result.goal("Cutter 1x1: time / memcpy", c1.first / copy, 3);
    result.goal("Cutter 1x1: peak heap in blocks", c1.second / block, 2);
    cutter(2);

    // The Trimmer over a device area 2% wider and longer than the window.
    {
        const unsigned long dw = kWidth + kWidth / 50, dh = kHeight + kHeight / 50;
        std::vector<unsigned char> device(static_cast<size_t>(dw) * bits / 8 * dh);
        for (size_t i = 0; i < device.size(); ++i) device[i] = static_cast<unsigned char>(i * 40503u >> 7);
        int64_t peak = 0;
        const double t = Seconds([&] {
            MemorySource src(device, dw, dh, bits, 1);
            const int64_t base = LiveHeapBytes();
            ResetHeapPeak();
            Trimmer trimmer(kWidth / 100, kHeight / 100, kWidth, kHeight, &src);
            trimmer.startPage();
            Drain(trimmer, out);
            peak = PeakHeapBytes() - base;
        });
        std::printf("  Trimmer                %8.0f MB/s, %.2f x memcpy, peak %.2f blocks\n", mb / t,
                    t / copy, peak / block);
        result.goal("Trimmer: time / memcpy", t / copy, 3);
        result.goal("Trimmer: peak heap in blocks", peak / block, 2);
    }

    // The Turner on a back page, beside the file system writing and reading the same page.
    {
        const double fs = Seconds([&] {
            char name[] = "/tmp/stream_bench_XXXXXX";
            const int fd = mkstemp(name);
            if (fd < 0) return;
            unlink(name);
            const size_t chunk = static_cast<size_t>(block);
            for (size_t pos = 0; pos < bytes; pos += chunk)
                if (write(fd, page.data() + pos, std::min(chunk, bytes - pos)) < 0) break;
            for (size_t pos = 0; pos < bytes; pos += chunk)
                if (pread(fd, out.data() + pos, std::min(chunk, bytes - pos), static_cast<off_t>(pos)) < 0)
                    break;
            close(fd);
        });
        int64_t peak = 0;
        const double t = Seconds([&] {
            MemorySource src(page, kWidth, kHeight, bits, 2);
            const int64_t base = LiveHeapBytes();
            ResetHeapPeak();
            Turner turner(&src);
            turner.startPage();
            Drain(turner, out);
            peak = PeakHeapBytes() - base;
        });
        std::printf("  file write and read    %8.0f MB/s\n", mb / fs);
        std::printf("  Turner                 %8.0f MB/s, %.2f x memcpy, peak %.2f blocks\n", mb / t,
                    t / copy, peak / block);
        result.goal("Turner: time / (4 x memcpy + file system)", t / (4 * copy + fs), 1);
        result.goal("Turner: peak heap in blocks", peak / block, 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-r") == 0) g_runs = std::max(1, std::atoi(argv[++i]));
    KestrinFramework::Logger::SLogger::SetQuietMode(true);
    KestrinFramework::Logger::SLoggerData logging;
    logging.setProperty("log4cplus.rootLogger", "OFF");
    KestrinFramework::Logger::SLogger::Configure(logging);
    Result result;
    Bench("grey", 8, result);
    Bench("colour", 24, result);
    return result.ok ? 0 : 1;
}
