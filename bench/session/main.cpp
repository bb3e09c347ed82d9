// session_bench: a whole 600 dpi A4 page through the scan session over 127.0.0.1 (raw grey, raw
// colour, JBIG line art, JPEG colour), in MB of decoded image per second, beside
//   - the transport's ceiling: the same block bytes sent over loopback TCP to a plain recv loop,
//   - the same with the round trips a job needs: a plain socket client sending the recorded READ and
//     READ IMAGE commands and reading their replies, so what is left is the session's own work, and
//   - the decoders alone on the same blocks in memory.
// The scanner replays the replies it recorded on a first job, so its encoders are not timed. Each
// figure is the median of the runs; a ratio is the median of the runs' own ratios. Memory: the most
// heap the block loop held at once beyond what it started with, in decoded blocks of the largest size.
// Logging is off. Exits 1 when the session stays more than 10% below the slower of the streaming
// ceiling and the decoders.
//   session_bench [-r runs] [lines per block ...] [word]
//     lines per block: default 64, the emulator's own, and 256; a word keeps only the modes whose name
//     starts with it; runs: 7 unless given.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "HeapCounter.h"
#include "ReplayScanner.h"

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;
typedef std::chrono::steady_clock Clock;

namespace {

int g_runs = 7;

struct Mode {
    const char* name;
    const char* config;
    KSRPParamImageComposition::E composition;
};

const Mode kModes[] = {
    {"raw grey", "compressions = 0x01", KSRPParamImageComposition::GRAY},
    {"raw colour", "compressions = 0x01", KSRPParamImageComposition::RGB},
    {"JBIG line art", "", KSRPParamImageComposition::LINEART},
    {"JPEG colour", "", KSRPParamImageComposition::RGB},
};

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

KSRPParameters A4At600(KSRPParamImageComposition::E composition) {
    KSRPParameters p;
    p.xResolution = KSRPParamResolution::E(600);
    p.yResolution = KSRPParamResolution::E(600);
    p.imageComposition = composition;
    p.width = KSRPFIX(8, 27);
    p.length = KSRPFIX(11, 69);
    return p;
}

struct SessionRun {
    bool ok = false;
    double seconds = 0;
    uint64_t decodedBytes = 0;
    uint32_t largestBlock = 0;
    int64_t heapPeak = 0;  // bytes beyond the heap at the loop's start
};

// One job: open, every block of the page, close; the block loop is timed.
SessionRun RunSession(uint16_t port, KSRPParamImageComposition::E composition) {
    SessionRun run;
    Common::Net::STCPDeviceInfo info;
    info.ipAddress = "127.0.0.1";
    info.port = port;
    Common::SDevice device;
    if (device.open(info) != Common::SDeviceRes::SUCCESS) return run;
    Common::SEmptyCallback callback;
    KSRPContinueWaitHostStart host;
    {
        Inner::KSRPSessionImpl session(device, callback, host, KSRPSessionConfig(false, true));
        if (session.open(A4At600(composition)) != KSRPRes::SUCCESS) return run;
        KSRPImageBlock block;
        const int64_t heapBase = LiveHeapBytes();
        ResetHeapPeak();
        const Clock::time_point start = Clock::now();
        for (bool last = false; !last;) {
            if (session.getImageBlock(block) != KSRPRes::SUCCESS) return run;
            run.decodedBytes += block.getDataSize();
            run.largestBlock = std::max(run.largestBlock, block.getDataSize());
            last = block.isLastBlock();
        }
        run.seconds = Seconds(start);
        run.heapPeak = PeakHeapBytes() - heapBase;
        run.ok = session.close() == KSRPRes::SUCCESS;
    }
    device.close();
    return run;
}

// The block bytes through loopback TCP into a plain recv loop; seconds for all of them.
double TransportCeiling(const std::vector<std::vector<uint8_t>>& blocks) {
    uint16_t port = 0;
    const int listener = ListenOnLoopback(port);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    uint64_t total = 0;
    for (const auto& b : blocks) total += b.size();
    std::thread sender([&] {
        const int fd = accept(listener, nullptr, nullptr);
        for (const auto& b : blocks)
            for (size_t done = 0; done < b.size();) {
                const ssize_t n = send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += size_t(n);
            }
        close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    std::vector<uint8_t> buffer(64 * 1024);
    const Clock::time_point start = Clock::now();
    uint64_t received = 0;
    while (received < total) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        received += uint64_t(n);
    }
    const double seconds = Seconds(start);
    sender.join();
    close(fd);
    close(listener);
    return seconds;
}

// The recorded job's commands from a plain socket client, each reply read whole into one reused
// buffer: the transport with the job's round trips and nothing else. Times the same stretch as the
// session's block loop, from the READ before the first READ IMAGE to the last READ IMAGE reply.
double RoundTripCeiling(uint16_t port, const std::vector<ReplayScanner::Exchange>& tape) {
    size_t first = tape.size(), last = 0;
    for (size_t i = 0; i < tape.size(); ++i)
        if (tape[i].command.size() >= 3 && tape[i].command[2] == 0x29) {
            first = std::min(first, i);
            last = i;
        }
    if (first == 0 || first == tape.size()) return 0;
    --first;  // the READ that announces the first block
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    size_t largest = 0;
    for (const auto& e : tape) largest = std::max(largest, e.reply.size());
    std::vector<uint8_t> buffer(largest);
    Clock::time_point start = Clock::now();
    double seconds = 0;
    for (size_t i = 0; i < tape.size(); ++i) {
        if (i == first) start = Clock::now();
        const std::vector<uint8_t>& command = tape[i].command;
        if (send(fd, command.data(), command.size(), MSG_NOSIGNAL) != ssize_t(command.size())) break;
        for (size_t done = 0; done < tape[i].reply.size();) {
            const ssize_t n = recv(fd, buffer.data() + done, tape[i].reply.size() - done, 0);
            if (n <= 0) {
                std::fprintf(stderr, "the replayed job ended early\n");
                std::exit(2);
            }
            done += size_t(n);
        }
        if (i == last) seconds = Seconds(start);
    }
    close(fd);
    return seconds;
}

// What the session does with each block after reading it, without the reading.
double DecodersAlone(const std::vector<std::vector<uint8_t>>& blocks,
                     KSRPParamImageComposition::E composition, bool compressed,
                     const std::vector<uint32_t>& rawWidths) {
    const KSRPImageBlockDataType::E target =
        composition == KSRPParamImageComposition::LINEART ? KSRPImageBlockDataType::BW_BITS
        : composition == KSRPParamImageComposition::GRAY  ? KSRPImageBlockDataType::GRAY_BYTES
                                                          : KSRPImageBlockDataType::RGB_TRIPLETS;
    KSRPImageBlock in, out;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<uint8_t>& b = blocks[i];
        in.clear();
        out.clear();
        if (compressed) {
            const KSRPImageBlockDataType::E type = composition == KSRPParamImageComposition::LINEART
                                                       ? KSRPImageBlockDataType::JBIG_DATA
                                                       : KSRPImageBlockDataType::JPEG_DATA;
            in.init(type, unsigned(b.size()), 0, 0, false, target);
            std::memcpy(in.getData(), b.data(), b.size());
            if (KSRPImageBlock::Decompress(in, out) != KSRPRes::SUCCESS) std::exit(3);
            if (target == KSRPImageBlockDataType::RGB_TRIPLETS)
                KSRPImageBlock::ConvertColorDataToBGRTriplets(out);
        } else {
            const uint32_t width = rawWidths[0];
            const uint32_t rowBytes = target == KSRPImageBlockDataType::GRAY_BYTES ? width : width * 3;
            out.init(target, unsigned(b.size()), width, unsigned(b.size() / rowBytes), false, target);
            std::memcpy(out.getData(), b.data(), b.size());
            if (target == KSRPImageBlockDataType::RGB_TRIPLETS)
                KSRPImageBlock::ConvertColorDataToBGRTriplets(out);
        }
    }
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Logger::SLogger::SetQuietMode(true);
    // Logging off, as in a front end that did not ask for it: disabled lines must cost next to nothing.
    Logger::SLoggerData logging;
    logging.setProperty("log4cplus.rootLogger", "OFF");
    Logger::SLogger::Configure(logging);
    std::vector<unsigned> lineCounts;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        char* end = nullptr;
        const unsigned long n = std::strtoul(argv[i], &end, 10);
        if (*end == '\0' && n != 0)
            lineCounts.push_back(unsigned(n));
        else
            only = argv[i];
    }
    if (lineCounts.empty()) lineCounts = {64, 256};
    bool allMet = true;
    std::printf(
        "MB/s of decoded image, median of %d runs; stream: the block bytes to a plain recv loop; "
        "round trips: a plain client sending the job's READ and READ IMAGE; ratios: median of the "
        "runs' own ratios\n",
        g_runs);
    std::printf("%-14s %5s %8s %9s %9s %9s %9s %6s %6s %6s %7s\n", "mode", "lines", "block KB", "session",
                "stream", "round trp", "decoders", "ratio", "vs rt", "serial", "heap/bl");
    for (const unsigned lines : lineCounts) {
        for (const Mode& mode : kModes) {
            if (std::string(mode.name).compare(0, only.size(), only) != 0) continue;
            scanemu::EmulatorConfig config;
            std::string error;
            if (!scanemu::parseConfigText(
                    std::string(mode.config) + "\nblock_lines = " + std::to_string(lines) + "\n", config,
                    error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
            ReplayScanner scanner(config);
            const SessionRun recorded = RunSession(scanner.port(), mode.composition);
            if (!recorded.ok) {
                std::fprintf(stderr, "%s: the recording job failed\n", mode.name);
                return 2;
            }
            scanner.startReplay();
            const std::vector<std::vector<uint8_t>> blocks = scanner.blocks();
            size_t largestSent = 0;
            for (const auto& b : blocks) largestSent = std::max(largestSent, b.size());
            const bool compressed = std::strcmp(mode.config, "") == 0;
            const uint32_t width = 4961;  // 8.27 inches at 600 dpi
            std::vector<double> session, transport, roundTrips, decoders, ratios, rtRatios, serialRatios;
            SessionRun last;
            int64_t heapPeak = 0;
            for (int r = 0; r < g_runs; ++r) {
                last = RunSession(scanner.port(), mode.composition);
                if (!last.ok || scanner.diverged()) {
                    std::fprintf(stderr, "%s: the replayed job failed\n", mode.name);
                    return 2;
                }
                heapPeak = std::max(heapPeak, last.heapPeak);
                const double mb = last.decodedBytes / 1e6;
                session.push_back(mb / last.seconds);
                transport.push_back(mb / TransportCeiling(blocks));
                roundTrips.push_back(mb / RoundTripCeiling(scanner.port(), scanner.tape()));
                decoders.push_back(mb / DecodersAlone(blocks, mode.composition, compressed, {width}));
                // Each run against the references measured right beside it, so that the machine's
                // slow spells weigh on both sides of a ratio.
                ratios.push_back(session.back() / std::min(transport.back(), decoders.back()));
                rtRatios.push_back(session.back() / std::min(roundTrips.back(), decoders.back()));
                // The round trips and the decoding one after the other, as one call does them.
                serialRatios.push_back(session.back() * (1 / roundTrips.back() + 1 / decoders.back()));
            }
            if (scanner.diverged()) {
                std::fprintf(stderr, "%s: the replayed job failed\n", mode.name);
                return 2;
            }
            const double s = Median(session), t = Median(transport), rt = Median(roundTrips),
                         d = Median(decoders);
            const double ratio = Median(ratios);
            const bool met = ratio >= 0.9;
            allMet = allMet && met;
            std::printf("%-14s %5u %8.1f %9.1f %9.1f %9.1f %9.1f %6.2f %6.2f %6.2f %7.2f  %s\n", mode.name,
                        lines, largestSent / 1024.0, s, t, rt, d, ratio, Median(rtRatios),
                        Median(serialRatios), double(heapPeak) / double(last.largestBlock),
                        met ? "goal met" : "GOAL MISSED");
        }
    }
    std::printf(
        "block KB: the largest block on the wire; vs rt: against the slower of the round trips and the "
        "decoders; serial: against the round trips and the decoders one after the other; heap/bl: the "
        "block loop's peak heap in decoded blocks of the largest size\n");
    return allMet ? 0 : 1;
}
